// The options a teacher sets in the pages: class mode and teaching profile.
"use strict";

async function init() {
    const classMode = Lectern.element("classMode");
    classMode.checked = (await Lectern.call("Q8_GETSTARTMODE")) === "2";
    classMode.addEventListener("change", () => Lectern.call("Q8_SET_CLASSMODE", classMode.checked ? "1" : "0"));

    Lectern.element("teachPros").value = await Lectern.value("Q8_GET_USERTEACHPROS");
    Lectern.onClick("saveTeachPros", async () => {
        const answer = await Lectern.call("Q8_SET_USERTEACHPROS", Lectern.element("teachPros").value);
        if (!Lectern.failed(answer)) {
            Lectern.setText("message", "已保存。");
        }
    });
    Lectern.onClick("settings", () => Lectern.call("Q8_OPENCONFIG"));
    Lectern.setText("version", await Lectern.value("Q8_GETVERSION"));
    document.body.dataset.ready = "true";
}

init();
