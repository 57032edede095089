// The preview player. The program sends text messages ("Stop,", "Title,<title>", "Wait,",
// "Play,<address>", "RepeatMode,<n>", "PlayPause,", "Stop") through the web channel; the page sends the
// commands of its buttons back, and "PLAY" "NEXT" or "NEXTTOEND" when a song ends.
"use strict";

const Player = {
    bridge: null,      // the program's "player" object, once connected
    media: null,
    source: "",        // address of the song being played
    throughProgram: false,
    failure: "",
    repeatMode: 1,     // 1 off, 2 one, 3 all
    // The program's words for the page (the bridge's "words"); these until it connects.
    words: {
        previous: "Previous", play: "Play or pause", next: "Next", repeatOff: "Repeat off",
        repeatOne: "Repeat one", repeatAll: "Repeat all", download: "Download this song",
        list: "Download list", position: "Position", noSong: "No song", loading: "Loading",
        connecting: "Connecting",
    },
};

// Every button and the position slider carry a name (aria-label, and the same as tooltip).
function PlayerShowWords() {
    const words = Player.words;
    for (const [id, word] of [["prev", "previous"], ["play", "play"], ["next", "next"],
                              ["download", "download"], ["list", "list"], ["position", "position"]]) {
        const element = document.getElementById(id);
        element.setAttribute("aria-label", words[word]);
        element.title = words[word];
    }
    PlayerSetRepeatMode(Player.repeatMode);
    if (!Player.source && document.getElementById("title").dataset.song === undefined)
        document.getElementById("title").textContent = words.noSong;
}

function PlayerFormatTime(seconds) {
    if (!isFinite(seconds) || seconds < 0)
        return "0:00";
    const whole = Math.floor(seconds);
    const s = whole % 60;
    return Math.floor(whole / 60) + ":" + (s < 10 ? "0" : "") + s;
}

function PlayerSetState(state, text) {
    document.getElementById("strip").className = state;
    document.getElementById("state").textContent = text || "";
}

function PlayerSend(command, args) {
    if (Player.bridge)
        Player.bridge.command(command, args);
}

function PlayerStop() {
    const media = Player.media;
    media.pause();
    media.removeAttribute("src");
    media.load();
    Player.source = "";
    Player.failure = "";
    PlayerSetState("idle");
    PlayerShowPosition();
}

// The engine plays MP4 and MP3 from their address; a stream it cannot read (an FLV) is
// asked for again through the program, which hands over its audio.
function PlayerStart(address) {
    Player.source = address;
    Player.throughProgram = false;
    Player.failure = "";
    PlayerSetState("loading", Player.words.loading);
    PlayerLoad(address);
}

function PlayerLoad(address) {
    Player.media.src = address;
    Player.media.play().catch(() => {});
}

function PlayerMediaError() {
    if (!Player.source)
        return;
    if (!Player.throughProgram) {
        Player.throughProgram = true;
        PlayerLoad("xmp://player/preview?src=" + encodeURIComponent(Player.source));
        return;
    }
    PlayerFail(Player.failure || "This stream cannot be played");
}

function PlayerFail(reason) {
    Player.failure = reason;
    PlayerSetState("failed", reason);
}

function PlayerSetRepeatMode(mode) {
    if (mode < 1 || mode > 3)
        return;
    Player.repeatMode = mode;
    const button = document.getElementById("repeat");
    button.dataset.mode = String(mode);
    button.title = [Player.words.repeatOff, Player.words.repeatOne, Player.words.repeatAll][mode - 1];
    button.setAttribute("aria-label", button.title);
}

function PlayerMessage(text) {
    const comma = text.indexOf(",");
    const word = comma < 0 ? text : text.slice(0, comma);
    const arg = comma < 0 ? "" : text.slice(comma + 1);
    switch (word) {
    case "Stop":
        PlayerStop();
        break;
    case "Title":
        document.getElementById("title").textContent = arg;
        document.getElementById("title").title = arg;
        document.getElementById("title").dataset.song = arg;
        break;
    case "Wait":
        PlayerSetState("waiting", Player.words.connecting);
        break;
    case "Play":
        PlayerStart(arg);
        break;
    case "RepeatMode":
        PlayerSetRepeatMode(Number(arg));
        break;
    case "PlayPause":
        document.getElementById("play").click();
        break;
    }
}

function PlayerShowPosition() {
    const media = Player.media;
    const position = document.getElementById("position");
    const total = isFinite(media.duration) ? media.duration : 0;
    position.max = String(total);
    position.disabled = total <= 0;
    if (!position.matches(":active"))
        position.value = String(media.currentTime);
    document.getElementById("elapsed").textContent = PlayerFormatTime(media.currentTime);
    document.getElementById("total").textContent = PlayerFormatTime(total);
}

function PlayerEnded() {
    if (Player.repeatMode === 2) {
        Player.media.currentTime = 0;
        Player.media.play().catch(() => {});
    } else {
        PlayerSend("PLAY", Player.repeatMode === 3 ? "NEXT" : "NEXTTOEND");
    }
}

function PlayerConnectControls() {
    const media = Player.media;
    media.addEventListener("playing", () => PlayerSetState("playing"));
    media.addEventListener("pause", () => {
        if (Player.source && !Player.failure && !media.ended)
            PlayerSetState("paused");
    });
    media.addEventListener("error", PlayerMediaError);
    media.addEventListener("ended", PlayerEnded);
    for (const event of ["timeupdate", "durationchange", "loadedmetadata", "seeked"])
        media.addEventListener(event, PlayerShowPosition);

    document.getElementById("play").addEventListener("click", () => {
        if (!Player.source)
            PlayerSend("PLAY", "PLAYNOW");
        else if (media.paused)
            media.play().catch(() => {});
        else
            media.pause();
    });
    document.getElementById("prev").addEventListener("click", () => PlayerSend("PLAY", "PREV"));
    document.getElementById("next").addEventListener("click", () => PlayerSend("PLAY", "NEXT"));
    document.getElementById("repeat").addEventListener(
        "click", () => PlayerSend("REPEATMODE", String(Player.repeatMode % 3 + 1)));
    document.getElementById("download").addEventListener("click", () => PlayerSend("DOWNLOAD", "CURRENT"));
    document.getElementById("list").addEventListener("click", () => PlayerSend("DOWNLOADLIST", ""));
    document.getElementById("position").addEventListener("input", event => {
        media.currentTime = Number(event.target.value);
    });
}

document.addEventListener("DOMContentLoaded", () => {
    Player.media = document.getElementById("media");
    PlayerConnectControls();
    PlayerShowWords();
    new QWebChannel(qt.webChannelTransport, channel => {
        Player.bridge = channel.objects.player;
        Object.assign(Player.words, Player.bridge.words);
        PlayerShowWords();
        Player.bridge.message.connect(PlayerMessage);
        Player.bridge.failed.connect(PlayerFail);
        Player.bridge.ready();
    });
});
