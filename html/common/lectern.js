// The program's pages talk to the program through window.external.ExecCmd(cmd, param1,
// param2), which answers a text. The answer may come at once or as a promise: every call
// here is awaited, so the pages work with either. A call that fails inside the external
// object answers an empty text, as the program does.
"use strict";

const Lectern = (() => {
    const kError = "[ERROR]";
    const kAbort = "[ABORT]";

    async function call(command, param1 = "", param2 = "") {
        const external = window.external;
        if (!external || typeof external.ExecCmd !== "function") {
            return "";
        }
        try {
            const answer = await external.ExecCmd(command, String(param1), String(param2));
            return answer === undefined || answer === null ? "" : String(answer);
        } catch {
            return "";
        }
    }

    // "[ERROR]" and "[ABORT]": the program has already told the teacher why, or the
    // teacher cancelled; the page says nothing more.
    function failed(answer) {
        return answer === kError || answer === kAbort;
    }

    // A value the page reads from the program: empty when the program failed.
    async function value(command, param1 = "", param2 = "") {
        const answer = await call(command, param1, param2);
        return failed(answer) ? "" : answer;
    }

    function element(id) {
        return document.getElementById(id);
    }

    function show(id, visible) {
        element(id).hidden = !visible;
    }

    // Texts from the program are always set as text, never parsed as HTML.
    function setText(id, text) {
        element(id).textContent = text;
    }

    function onClick(id, action) {
        element(id).addEventListener("click", (event) => {
            event.preventDefault();
            action();
        });
    }

    // A page name the program answered ("html1.1\login.html") as a relative address inside
    // the program's html folder; anything else gives the fallback.
    function pageAddress(name, fallback) {
        const address = name.replace(/\\/g, "/");
        const safe = /^[A-Za-z0-9_.\/-]+\.html$/.test(address) && !address.split("/").includes("..");
        return safe ? address : fallback;
    }

    return { call, value, failed, element, show, setText, onClick, pageAddress };
})();
