#pragma once
#include <string>
#include <string_view>

// Mini-HTML (alert texts, site names) as an HTML fragment for a web page, safe to embed in
// a page body whatever the markup holds. Only what the popup knows passes as markup: <b>, <i>,
// <u>, <br>, <font> with its colour and size, <a> to an http or https address, and the named
// entities of the markup; every other tag and character that HTML would read is escaped and
// shows as text. Open tags are closed in order, so the fragment never leaks into the page
// around it. Bytes are kept as they are (the page declares their character set).
std::string MarkupToHtml(std::string_view markup);

// Escapes text for HTML content and double-quoted attributes.
std::string HtmlEscape(std::string_view text);
