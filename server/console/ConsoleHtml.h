#pragma once
#include "server/PageExchange.h"
#include "server/StorageRecords.h"
#include "server/TimeText.h"
#include "server/console/ConsoleCall.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The pieces every console page is made of. Pages are plain HTML in the service's character
// set; every outside text goes through Html() (or MarkupToHtml for markup).

// Escapes text for HTML content and double-quoted attributes.
std::string Html(std::string_view text);

// Markup as plain text, for places that take no markup (a select's options): tags dropped, the
// markup's entities read.
std::string MarkupPlainText(const std::string& markup);

// What the page shows around its body: the title, the navigation of what the operator may open
// (active: the path of the current section), the operator with the log-out button, and a notice
// (something done) or an error (something refused) above the body.
struct ConsoleFrame
{
    std::string title;
    std::string active;
    const OperatorRecord* viewer = nullptr; // none on the log-in page
    std::string csrf;
    std::string notice;
    std::string error;
};
std::string ConsoleDocument(const ConsoleFrame& frame, const std::string& body);

// The hidden field that proves a form came from a console page of this session.
std::string CsrfField(const std::string& csrf);

// A one-button form that posts fields to action.
std::string PostButton(const std::string& action, const std::string& csrf,
                       const std::vector<std::pair<std::string, std::string>>& fields, const std::string& label,
                       const std::string& buttonClass = {});

// A labelled input row: <label>label <input name=... value=...></label> with extra attributes.
std::string InputRow(const std::string& label, const std::string& name, const std::string& value,
                     const std::string& attributes = {});

// An answer with the console's headers: no caching, no framing, a content policy that lets only
// the console's own script and style run.
PageResponse ConsoleAnswer(int status, std::string html);
// A page of the operator in call (status 200), or, with an error, the page of a refused form
// shown again (400) with the error in place of the notice.
PageResponse OperatorPage(const ConsoleCall& call, const std::string& title, const std::string& active,
                          const std::string& body, const std::string& notice = {}, const std::string& error = {});
// A 303 to location (after a form, so reloading does not send it again).
PageResponse SeeOther(const std::string& location);
