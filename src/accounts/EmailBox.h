#pragma once
#include <functional>
#include <string>

class Dialogs;

// The main window's e-mail box ("Submit"): a text that holds an address opens the
// refer-a-friend dialog with it; anything else is refused with a message. The box keeps its
// text either way.
void SubmitEmailBox(const std::string& text, Dialogs& dialogs,
                    const std::function<void(const std::string& email)>& openReferDialog);
