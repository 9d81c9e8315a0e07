// The sign-in page. With automatic sign-in on it signs in by itself, once per program run:
// after a failure or a sign-out the teacher signs in by hand.
"use strict";

const kLoginOk = "Q8C_LoginOk();";
const kLoginFailed = "Q8C_LoginFailed();";
const kModeKey = "lectern.signInMode"; // read by the start page
const kLastModeKey = "lectern.lastSignInMode";
const kAutoTriedKey = "lectern.autoSignInTried";

function chosenMode() {
    return document.querySelector("input[name=mode]:checked").value;
}

function chooseMode(mode) {
    const radio = document.querySelector(`input[name=mode][value="${mode}"]`);
    if (radio) {
        radio.checked = true;
    }
}

let signingIn = false;

async function signIn() {
    if (signingIn) {
        return;
    }
    const user = Lectern.element("user").value.trim();
    if (user === "") {
        Lectern.setText("message", "请输入用户名。");
        Lectern.element("user").focus();
        return;
    }
    signingIn = true;
    Lectern.element("submit").disabled = true;
    Lectern.setText("message", "正在登录，请稍候...");
    try {
        const mode = chosenMode();
        localStorage.setItem(kLastModeKey, mode);
        sessionStorage.setItem(kModeKey, mode);
        if (mode !== "auto") {
            await Lectern.call("Q8_LOGIN_SETISONLINE", mode === "online" ? "1" : "0");
        }
        const answer = await Lectern.call("Q8_LOGIN_DOLOGIN", user, Lectern.element("password").value);
        if (answer === kLoginOk) {
            location.href = "../start.html";
            return;
        }
        Lectern.setText("message", Lectern.failed(answer) ? "" : "登录失败，请检查用户名和密码后重试。");
    } finally {
        signingIn = false;
        Lectern.element("submit").disabled = false;
    }
}

// Switching automatic sign-in off forgets the stored password at once; switching it on
// stores name and password after the next successful sign-in.
function autoSignInChanged() {
    const on = Lectern.element("autoSignIn").checked;
    Lectern.call("Q8_LOGIN_SETAUTOLOGIN", on ? "1" : "0", on ? "0" : "1");
}

async function init() {
    const title = await Lectern.value("Q8_GETAPPTITLE");
    if (title) {
        Lectern.setText("title", title);
    }
    chooseMode(localStorage.getItem(kLastModeKey) || "auto");
    Lectern.element("user").value = await Lectern.value("Q8_LOGIN_GETLASTUSER");
    const autoSignIn = (await Lectern.call("Q8_LOGIN_GETLOGININFO", "AUTOLOGIN")) === "1";
    Lectern.element("autoSignIn").checked = autoSignIn;
    Lectern.element("autoSignIn").addEventListener("change", autoSignInChanged);
    Lectern.element("signInForm").addEventListener("submit", (event) => {
        event.preventDefault();
        signIn();
    });
    if (autoSignIn) {
        const storedUser = await Lectern.value("Q8_LOGIN_GETLOGININFO", "USER");
        if (storedUser !== "") {
            Lectern.element("user").value = storedUser;
            Lectern.element("password").value = await Lectern.value("Q8_LOGIN_GETLOGININFO", "PASS");
        }
    }
    Lectern.element(Lectern.element("user").value === "" ? "user" : "password").focus();
    document.body.dataset.ready = "true";
    if (autoSignIn && Lectern.element("user").value !== "" && !sessionStorage.getItem(kAutoTriedKey)) {
        sessionStorage.setItem(kAutoTriedKey, "1");
        await signIn();
    }
}

init();
