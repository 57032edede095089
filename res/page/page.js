// Scripts of the generated pages. The program calls ShowIcon(index) when a preview of
// entry `index` starts and ShowDIcon(index) when that entry has been added to the
// download list.
//
// On a result page the keyboard walks the entries by their titles: Tab, or Up and Down;
// Enter on a title previews it (the link's own activation); Ctrl+D or the context-menu key
// activates the entry's download link.
"use strict";

function EntryElement(index) {
  return document.getElementById("entry" + Number(index));
}

function ShowIcon(index) {
  document.querySelectorAll(".entry.playing").forEach(function (e) { e.classList.remove("playing"); });
  var entry = EntryElement(index);
  if (entry) {
    entry.classList.add("playing");
    entry.scrollIntoView({ block: "nearest" });
  }
}

function ShowDIcon(index) {
  var entry = EntryElement(index);
  if (entry)
    entry.classList.add("downloaded");
}

document.addEventListener("DOMContentLoaded", function () {
  // Popularity bars: the width is set here so the page needs no inline styles.
  document.querySelectorAll(".pop[data-pop]").forEach(function (pop) {
    var value = Math.max(0, Math.min(100, parseInt(pop.getAttribute("data-pop"), 10) || 0));
    pop.firstElementChild.style.width = value + "%";
    pop.title = pop.getAttribute("data-pop-label") + " " + value + "%";
  });
  // A pager of one page says nothing.
  var pager = document.querySelector(".pager");
  if (pager && pager.querySelectorAll("a:not(:empty), b, .current:not(:empty)").length < 2)
    pager.style.display = "none";
  var empty = document.querySelector(".empty");
  if (empty && !document.querySelector(".entry, .keywords li, .category"))
    empty.classList.add("shown");
});

function EntryTitles() {
  return Array.from(document.querySelectorAll(".entry .title"));
}

document.addEventListener("keydown", function (event) {
  var entry = document.activeElement ? document.activeElement.closest(".entry") : null;
  if (event.key === "ArrowDown" || event.key === "ArrowUp") {
    var titles = EntryTitles();
    if (!titles.length)
      return;
    var at = entry ? titles.indexOf(entry.querySelector(".title")) : -1;
    var next = event.key === "ArrowDown" ? at + 1 : (at < 0 ? titles.length : at) - 1;
    titles[Math.max(0, Math.min(titles.length - 1, next))].focus();
    event.preventDefault();
  } else if (entry && (event.key === "ContextMenu" || (event.ctrlKey && event.key.toLowerCase() === "d"))) {
    entry.querySelector(".dl").click();
    event.preventDefault();
  }
});
