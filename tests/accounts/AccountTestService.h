#pragma once
#include "accounts/AccountServices.h"
#include "platform/ScriptedDialogs.h"
#include "service/ServicePages.h"
#include "service/TDaubmate.h"
#include "support/RawTcpServer.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A loopback service that answers every page with one body (or is not there at all), with
// scripted dialogs, a session record and a record of stored log-ins.
class AccountTestService
{
public:
    // body: the text every page answers with, under status and the header lines headers (each
    // ending in CR LF); nullopt: nothing listens (network failure).
    explicit AccountTestService(std::optional<std::string> body, const std::string& status = "200 OK",
                                const std::string& headers = {})
    {
        std::string base;
        if (body) {
            m_server = std::make_unique<RawTcpServer>(
                RawTcpServer::Answer("HTTP/1.1 " + status + "\r\n" + headers +
                                     "Content-Length: " + std::to_string(body->size()) + "\r\n\r\n" + *body));
            base = m_server->Url("/sys/");
        } else {
            base = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/sys/";
        }
        m_pages = std::make_unique<ServicePages>(base, "127.0.0.1");
    }

    AccountServices Services()
    {
        return AccountServices{*m_pages,
                               dialogs,
                               session,
                               [this](const std::string& userName, const std::string& password) {
                                   stored.emplace_back(userName, password);
                                   return storeSucceeds;
                               },
                               "1.2.0.7",
                               [] { return std::string("00-0C-29-3A-1B-FF"); }};
    }

    // The request targets received, in order.
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        if (!m_server)
            return targets;
        for (const std::string& request : m_server->Requests()) {
            const size_t start = request.find(' ') + 1;
            targets.push_back(request.substr(start, request.find(' ', start) - start));
        }
        return targets;
    }

    ScriptedDialogs dialogs;
    TDaubmate session;
    std::vector<std::pair<std::string, std::string>> stored;
    bool storeSucceeds = true;

private:
    std::unique_ptr<RawTcpServer> m_server;
    std::unique_ptr<ServicePages> m_pages;
};
