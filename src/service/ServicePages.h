#pragma once
#include "service/HttpTransport.h"

#include <cstdint>
#include <string>

// The pages of the Daubmate web service. Each request function builds its page's address,
// sends it with HttpGetText (which encodes the query values) and returns the raw answer text:
// the trimmed body, or the error answer starting with "!ERROR!". The answers are read by the
// functions of ServiceAnswers.h. The ...Url functions give the bare address, for callers that
// keep a request to send later or hand it to a browser.
class ServicePages
{
public:
    // The most each kind of answer may hold: the service's lists are generous, everything else
    // is a short text or a small picture.
    static constexpr uint64_t ShortAnswerBytes = 64 * 1024;
    static constexpr uint64_t ListAnswerBytes = 8 * 1024 * 1024;
    static constexpr uint64_t MessageAnswerBytes = 1024 * 1024;
    static constexpr uint64_t PictureBytes = 512 * 1024;

    // baseUrl is the folder of the pages ("http://host/sys/"), serviceHost the host of the
    // help page; both default to the host the client was built for. net bounds every request.
    ServicePages();
    ServicePages(std::string baseUrl, std::string serviceHost, NetSettings net = {});
    // The pages of the service on serviceHost ("host[:port]", or an address with its scheme).
    static ServicePages ForHost(const std::string& serviceHost, NetSettings net = {});

    const std::string& BaseUrl() const { return m_baseUrl; }
    const NetSettings& Net() const { return m_net; }
    // A request to the service within these settings, its answer at most maxBodyBytes long.
    HttpCallLimits Limits(uint64_t maxBodyBytes) const;
    // Sends a request kept for later (a popup's tracking address); the answer is not read.
    void SendKeptRequest(const std::string& url) const;

    std::string LoginUrl(const std::string& userName, const std::string& password, const std::string& clientVersion,
                         const std::string& mac) const;
    std::string CreateAccountUrl(const std::string& userName, const std::string& password,
                                 const std::string& email) const;
    // The current password is the change's proof that the holder asks for it.
    std::string ChangePasswordUrl(const std::string& userId, const std::string& newPassword,
                                  const std::string& currentPassword) const;
    std::string FetchSitesUrl() const;
    std::string SearchContactsUrl(const std::string& prefix) const;
    std::string SendInvitationUrl(const std::string& email, const std::string& userId, const std::string& to,
                                  const std::string& from) const;
    std::string FetchAlertsUrl() const;
    std::string FetchSystemMessageUrl(int lastMessageId, const std::string& userId) const;
    std::string TrackClickUrl(const std::string& siteId, int position) const;
    std::string TrackMessageUrl(const std::string& messageId) const;

    std::string Login(const std::string& userName, const std::string& password, const std::string& clientVersion,
                      const std::string& mac) const;
    std::string CreateAccount(const std::string& userName, const std::string& password, const std::string& email) const;
    std::string ChangePassword(const std::string& userId, const std::string& newPassword,
                               const std::string& currentPassword) const;
    std::string FetchSites() const;
    std::string SearchContacts(const std::string& prefix) const;
    std::string SendInvitation(const std::string& email, const std::string& userId, const std::string& to,
                               const std::string& from) const;
    std::string FetchAlerts() const;
    std::string FetchSystemMessage(int lastMessageId, const std::string& userId) const;
    std::string TrackClick(const std::string& siteId, int position) const;
    std::string TrackMessage(const std::string& messageId) const;

    // Addresses that are not requested through HttpGetText.
    std::string AlertHistoryPageUrl() const;
    std::string HelpPageUrl() const;
    std::string AttentionPictureUrl() const;
    std::string UpdateControlFileUrl() const;

private:
    std::string Get(const std::string& url, uint64_t maxBodyBytes) const;

    std::string m_baseUrl;
    std::string m_serviceHost;
    NetSettings m_net;
};

// Where a followed link came from, sent with TrackClick.
enum TrackPosition : int
{
    TrackGotoLink = 1,
    TrackDepositPopup = 2,
    TrackJackpotPopup = 3,
    TrackEventPopup = 4,
    TrackTournamentPopup = 5,
    TrackRegisterLink = 6,
    TrackBrowseLink = 7,
    TrackHotNewsPopup = 8,
};
