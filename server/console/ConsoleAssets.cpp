/*
 * Keeps the console's style sheet and script as raw string literals in the program, for the
 * console pages to serve at fixed paths. The script gives each element with a data-preview
 * attribute a live preview: 150 ms after the last input it sends the field's text to
 * /admin/preview, percent-encoded as Windows-1252 bytes, and puts the returned bytes, decoded as
 * Windows-1252, into the element whose id the attribute names. Each request takes a ticket from a
 * counter, and a reply is shown only while its ticket is still the latest, so a slow earlier reply
 * cannot overwrite a newer one; a failed request changes nothing.
 */
#include "server/console/ConsoleAssets.h"

// The class names here are the ones the console pages write, such as notice, error, quiet, danger,
// inline and stack. Colours sit in custom properties on :root so every rule shares one palette.
// Like the script below, this is served as its own file because the console's content policy
// admits style only from its own origin, plus style attributes. The script encodes text one
// character at a time: below 0x80 through encodeURIComponent, so '+' becomes %2B; 0xA0 to 0xFF as
// that byte, so é (U+00E9) becomes %E9; others through the high table; anything left as %3F, a
// question mark.
const std::string_view ConsoleStyleSheet = R"css(
:root { --ink: #1f2a44; --muted: #5b6478; --line: #d7dbe6; --brand: #6b2c91; --accent: #2c3a81; --bad: #a4262c; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.45 "DejaVu Sans", Tahoma, sans-serif; color: var(--ink); background: #f5f6fa; }
header { display: flex; align-items: center; gap: 1.2em; padding: .6em 1.2em; background: var(--brand); color: #fff; }
header .brand { font-weight: bold; letter-spacing: .02em; }
header nav { display: flex; gap: .2em; flex: 1; flex-wrap: wrap; }
header nav a { color: #fff; text-decoration: none; padding: .3em .7em; border-radius: 4px; }
header nav a:hover, header nav a.active { background: rgba(255,255,255,.18); }
header .who { opacity: .9; }
main { max-width: 1100px; margin: 0 auto; padding: 1em 1.2em 3em; }
h1 { font-size: 1.5em; margin: .4em 0 .6em; color: var(--brand); }
h2 { font-size: 1.15em; margin: 1.4em 0 .5em; color: var(--accent); }
section { background: #fff; border: 1px solid var(--line); border-radius: 6px; padding: .2em 1em 1em; margin-bottom: 1em; }
.notice { background: #e6f4ea; border: 1px solid #9cd3ad; padding: .5em .8em; border-radius: 4px; }
.error { background: #fdecea; border: 1px solid #f1a9a0; color: var(--bad); padding: .5em .8em; border-radius: 4px; }
.hint { color: var(--muted); }
form.stack { display: grid; gap: .6em; max-width: 38em; }
form.stack label { display: grid; gap: .2em; }
form.stack label.check { display: flex; gap: .4em; align-items: center; }
form.stack > button { justify-self: start; }
form.login { margin-top: 1em; background: #fff; border: 1px solid var(--line); border-radius: 6px; padding: 1em; max-width: 24em; }
form.inline { display: inline; }
form.row { display: flex; gap: .6em; align-items: end; }
input, select, textarea, button { font: inherit; }
input, select, textarea { padding: .35em .5em; border: 1px solid #b8bfd0; border-radius: 4px; background: #fff; }
input.position { width: 4.5em; }
button, a.button { background: var(--accent); color: #fff; border: 0; border-radius: 4px; padding: .4em .9em; cursor: pointer; text-decoration: none; display: inline-block; }
button:hover, a.button:hover { filter: brightness(1.15); }
button.quiet { background: rgba(255,255,255,.2); }
button.danger { background: var(--bad); }
table { border-collapse: collapse; width: 100%; background: #fff; }
th, td { text-align: left; vertical-align: top; padding: .35em .5em; border-bottom: 1px solid var(--line); }
th { color: var(--muted); font-weight: normal; }
#audit td:nth-child(-n+3), #live-alerts td:nth-child(5) { white-space: nowrap; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
table.totals { width: auto; min-width: 22em; }
table.totals td { text-align: right; font-weight: bold; }
tr.hidden-site td { color: #8b93a5; }
img.logo { width: 42px; height: 45px; object-fit: cover; border: 1px solid var(--line); }
img.logo-large { border: 1px solid var(--line); }
.badge { background: #e8352b; color: #fff; font-size: .75em; padding: 0 .35em; border-radius: 3px; }
.preview-box { border: 1px dashed #b8bfd0; border-radius: 4px; padding: .4em .6em; background: #fffdf3; max-width: 38em; }
.preview-caption { display: block; color: var(--muted); font-size: .8em; }
.markup-preview, td.markup { font-family: Tahoma, "DejaVu Sans", sans-serif; }
.markup-preview { min-height: 1.4em; color: #2c3a81; }
nav.tabs { display: flex; gap: .3em; margin-bottom: .6em; }
nav.tabs a { padding: .3em .8em; border: 1px solid var(--line); border-radius: 4px; text-decoration: none; color: var(--accent); background: #fff; }
nav.tabs a.active { background: var(--accent); color: #fff; }
.charts { display: flex; flex-wrap: wrap; gap: 1em; margin: 1em 0; }
figure.chart { margin: 0; background: #fff; border: 1px solid var(--line); border-radius: 6px; padding: .5em; }
figure.chart figcaption { color: var(--accent); margin-bottom: .2em; }
svg .bar { fill: #7d57b8; }
svg .bar:hover { fill: var(--brand); }
svg .axis { stroke: #b8bfd0; }
svg .scale { fill: var(--muted); font-size: 10px; }
)css";

// Live previews of markup fields: the service renders the markup as the alert history page
// shows it. The page is in Windows-1252, so the text goes out in those bytes.
const std::string_view ConsoleScript = R"js(
"use strict";
(function () {
    var high = {0x20AC: 0x80, 0x201A: 0x82, 0x0192: 0x83, 0x201E: 0x84, 0x2026: 0x85, 0x2020: 0x86, 0x2021: 0x87,
                0x02C6: 0x88, 0x2030: 0x89, 0x0160: 0x8A, 0x2039: 0x8B, 0x0152: 0x8C, 0x017D: 0x8E, 0x2018: 0x91,
                0x2019: 0x92, 0x201C: 0x93, 0x201D: 0x94, 0x2022: 0x95, 0x2013: 0x96, 0x2014: 0x97, 0x02DC: 0x98,
                0x2122: 0x99, 0x0161: 0x9A, 0x203A: 0x9B, 0x0153: 0x9C, 0x017E: 0x9E, 0x0178: 0x9F};
    function hex(b) { return "%" + (b < 16 ? "0" : "") + b.toString(16).toUpperCase(); }
    function encode1252(text) {
        var out = "";
        for (var i = 0; i < text.length; i++) {
            var c = text.charCodeAt(i);
            if (c < 0x80) out += encodeURIComponent(text.charAt(i));
            else if (c >= 0xA0 && c <= 0xFF) out += hex(c);
            else if (high[c] !== undefined) out += hex(high[c]);
            else out += "%3F";
        }
        return out;
    }
    function watch(field) {
        var target = document.getElementById(field.getAttribute("data-preview"));
        if (!target) return;
        var timer = null, asked = 0;
        field.addEventListener("input", function () {
            clearTimeout(timer);
            timer = setTimeout(function () {
                var ticket = ++asked;
                fetch("/admin/preview?text=" + encode1252(field.value), {credentials: "same-origin"})
                    .then(function (r) { return r.ok ? r.arrayBuffer() : Promise.reject(r.status); })
                    .then(function (bytes) {
                        if (ticket === asked) target.innerHTML = new TextDecoder("windows-1252").decode(bytes);
                    })
                    .catch(function () {});
            }, 150);
        });
    }
    document.querySelectorAll("[data-preview]").forEach(watch);
})();
)js";
