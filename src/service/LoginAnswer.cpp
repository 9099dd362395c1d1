/*
 * Reads the login answer's root attributes into a LoginAnswer. The answer counts as a login only
 * when it is XML and its "sites" attribute is a decimal number. Every other attribute is optional
 * and empty when missing.
 */
#include "service/LoginAnswer.h"

#include "service/AnswerXml.h"

std::optional<LoginAnswer> ReadLoginAnswer(const std::string& answer)
{
    pugi::xml_document document;
    const pugi::xml_node root = AnswerXml::LoadRoot(document, answer);
    if (!root)
        return std::nullopt;
    const std::optional<std::string> sitesText = AnswerXml::Attribute(root, "sites");
    const std::optional<int32_t> sites = sitesText ? AnswerXml::ParseInt(*sitesText) : std::nullopt;
    if (!sites)
        return std::nullopt;
    LoginAnswer login;
    login.Id = AnswerXml::Attribute(root, "id").value_or("");
    login.Email = AnswerXml::Attribute(root, "email").value_or("");
    login.IRCServer = AnswerXml::Attribute(root, "IRCServer").value_or("");
    login.IRCPort = AnswerXml::Attribute(root, "IRCPort").value_or("");
    login.IRCPassword = AnswerXml::Attribute(root, "IRCPassword").value_or("");
    login.Sites = *sites;
    // IRCTLS is true only for the exact text "1", so "true" or "yes" read as false.
    login.IRCTLS = AnswerXml::Attribute(root, "IRCTLS").value_or("") == "1";
    return login;
}
