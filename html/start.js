// The start page: sign-in for a teacher who is not signed in, else the functions and the
// sheets of the offline data.
"use strict";

// The sheet and class last opened here: {sheetId, title, classId, className}.
const kLastChoiceKey = "lectern.lastChoice";
// Set by the sign-in page: "online", "offline" or "auto".
const kSignInModeKey = "lectern.signInMode";

// The mode of the sheet commands that opens the report of the sheet's stored activities.
const kReportMode = "5";

const sheets = [];

// Called once per line of the program's sheet list (see loadSheets).
function addUsbSheet(position, id, title, type, school, date) {
    if (id < 1) {
        return; // an empty position of the offline data
    }
    sheets.push({ position, id, title, type, school, date });
    const row = document.createElement("tr");
    for (const text of [String(position), title, type, school, date]) {
        const cell = document.createElement("td");
        cell.textContent = text;
        row.appendChild(cell);
    }
    const open = document.createElement("button");
    open.textContent = "上课";
    open.className = "open-sheet";
    open.addEventListener("click", () => openSheet(id, title));
    const report = document.createElement("button");
    report.textContent = "报表";
    report.className = "open-report secondary";
    report.addEventListener("click", () => Lectern.call("Q8_USB_OPENSHEET", String(id), kReportMode));
    const cell = document.createElement("td");
    cell.append(open, report);
    row.appendChild(cell);
    Lectern.element("sheetRows").appendChild(row);
}

// One quoted text of the list: the program turns '"' into "'" and escapes \, CR and LF.
function unescapeText(text) {
    return text.replace(/\\(.)/g, (_, c) => (c === "r" ? "\r" : c === "n" ? "\n" : c));
}

const kSheetLine =
    /^addUsbSheet\((\d+),(-?\d+),"((?:[^"\\]|\\.)*)","((?:[^"\\]|\\.)*)","((?:[^"\\]|\\.)*)","((?:[^"\\]|\\.)*)"\);$/;

// The answer is script text; it is read as data, never run.
async function loadSheets() {
    const answer = await Lectern.call("Q8_USB_GETSHEETLISTINFO", "JAVASCRIPT");
    if (Lectern.failed(answer)) {
        return;
    }
    for (const line of answer.split(/\r?\n/)) {
        const match = kSheetLine.exec(line.trim());
        if (match) {
            const [, position, id, ...texts] = match;
            addUsbSheet(Number(position), Number(id), ...texts.map(unescapeText));
        }
    }
    Lectern.show("sheets", sheets.length > 0);
    Lectern.show("noSheets", sheets.length === 0);
}

// The teacher's classes ("json" form: {id:1,name:"初一(1)班"},...), read as data.
async function loadClasses() {
    const answer = await Lectern.call("Q8_GET_CLASSLIST", "", "json");
    if (Lectern.failed(answer)) {
        return;
    }
    const choice = Lectern.element("classChoice");
    const entry = /id\s*:\s*"?(\d+)"?\s*,\s*name\s*:\s*"((?:[^"\\]|\\.)*)"/g;
    for (const [, id, name] of answer.matchAll(entry)) {
        choice.add(new Option(unescapeText(name), id));
    }
    const last = lastChoice();
    if (last && [...choice.options].some((option) => option.value === last.classId)) {
        choice.value = last.classId;
    }
}

function chosenClass() {
    const choice = Lectern.element("classChoice");
    return { id: choice.value, name: choice.selectedOptions[0].textContent };
}

// Opens a sheet of the offline data; with a class chosen here the program does not ask for
// one.
async function openSheet(sheetId, title) {
    const schoolClass = chosenClass();
    localStorage.setItem(
        kLastChoiceKey,
        JSON.stringify({ sheetId, title, classId: schoolClass.id, className: schoolClass.name }));
    showLastChoice();
    if (schoolClass.id !== "0") {
        const answer = await Lectern.call("Q8_OPEN_CLASS_ACT", schoolClass.id, "0");
        if (Lectern.failed(answer)) {
            return;
        }
    }
    await Lectern.call("Q8_USB_OPENSHEET", String(sheetId), "0");
}

async function openLastChoice() {
    const last = lastChoice();
    const choice = Lectern.element("classChoice");
    choice.value = last.classId;
    if (choice.value !== last.classId) {
        choice.value = "0"; // the class is no longer the teacher's: the program asks
    }
    await openSheet(last.sheetId, last.title);
}

function signedInOnline() {
    return sessionStorage.getItem(kSignInModeKey) === "online";
}

// Sheet id 0: the program asks for function, class and sheet.
async function startClass() {
    await Lectern.call(signedInOnline() ? "Q8_OPENSHEET" : "Q8_USB_OPENSHEET", "0", "0");
}

// The school database's activities: the program asks for class, sheet and activity.
async function openReports() {
    await Lectern.call("Q8_OPENSHEET", "0", kReportMode);
}

function lastChoice() {
    try {
        const last = JSON.parse(localStorage.getItem(kLastChoiceKey) || "null");
        const valid = last && Number.isInteger(last.sheetId) && typeof last.title === "string" &&
            typeof last.classId === "string" && typeof last.className === "string";
        return valid ? last : null;
    } catch {
        return null;
    }
}

function showLastChoice() {
    const last = lastChoice();
    Lectern.show("lastChoice", last !== null);
    if (last) {
        const classText = last.classId === "0" ? "" : "，" + last.className;
        Lectern.setText("lastChoiceText", "试卷：" + last.title + classText);
    }
}

async function upload() {
    Lectern.setText("message", "");
    const answer = await Lectern.call("Q8_USB_UPLOAD");
    if (!Lectern.failed(answer)) {
        Lectern.setText("message", answer || "离线数据已上传。");
    }
}

async function signOut() {
    const answer = await Lectern.call("Q8_LOGOUT");
    if (!Lectern.failed(answer)) {
        location.reload();
    }
}

async function showSignedIn() {
    Lectern.setText("welcome", await Lectern.value("Q8_GET_USERINFO"));
    Lectern.onClick("startClass", startClass);
    Lectern.onClick("reports", openReports);
    Lectern.show("reports", signedInOnline());
    Lectern.onClick("upload", upload);
    Lectern.onClick("settings", () => Lectern.call("Q8_OPENCONFIG"));
    Lectern.onClick("signOut", signOut);
    Lectern.onClick("exit", () => Lectern.call("Q8_EXIT"));
    Lectern.onClick("openLast", openLastChoice);
    Lectern.show("signedIn", true);
    await loadClasses();
    showLastChoice();
    await loadSheets();
}

async function showSignedOut() {
    Lectern.onClick("signIn", async () => {
        const page = await Lectern.call("Q8_GETLOGINPAGE");
        location.href = Lectern.pageAddress(page, "html1.1/login.html");
    });
    Lectern.show("signedOut", true);
}

async function init() {
    const title = await Lectern.value("Q8_GETAPPTITLE");
    if (title) {
        Lectern.setText("title", title);
        document.title = title;
    }
    if ((await Lectern.call("Q8_USERISLOGGEDIN")) === "true") {
        await showSignedIn();
    } else {
        await showSignedOut();
    }
    document.body.dataset.ready = "true";
}

init();
