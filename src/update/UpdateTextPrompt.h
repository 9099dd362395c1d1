#pragma once
#include <string>

// A text the control file has shown before the download: what is new, or the licence.
struct UpdateTextPrompt
{
    bool licence = false;         // licence: OK plus the accept / not-accept choice
    std::string caption;          // Windows-1252
    std::string text;             // Windows-1252, as fetched
    std::string okCaption;        // "Ok" when the file names none
    std::string cancelCaption;    // what's new: "Cancel" when the file names none
    std::string acceptCaption;    // licence: "I accept"
    std::string notAcceptCaption; // licence: "I do not accept"
};

// Shows the prompt modally (400 by 400 pixels, centred). True when the update goes on: OK on
// what's new, OK with "accept" chosen on the licence.
bool ShowUpdateTextPrompt(const UpdateTextPrompt& prompt);
