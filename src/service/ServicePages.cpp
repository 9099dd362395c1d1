/*
 * Builds the service's page addresses and requests them. Every address starts from m_baseUrl,
 * except the help page, which starts from the origin of m_serviceHost. Each request function pairs
 * a ...Url builder with Get and an answer-size cap chosen by the kind of answer. Get is the only
 * path to HttpGetText, and it always passes Limits, so every request carries the stored
 * NetSettings. The object holds no other state, and its functions are const.
 */
#include "service/ServicePages.h"

#include "BuildConfig.h"
#include "service/HttpTransport.h"

#include <utility>

// Delegates with a default NetSettings, so the built-in host gets no custom network bounds.
ServicePages::ServicePages() : ServicePages(ServiceBaseUrl(), BuildConfig::ServiceHost) {}

ServicePages ServicePages::ForHost(const std::string& serviceHost, NetSettings net)
{
    // Both the base folder and the help host derive from the one serviceHost argument.
    return ServicePages(ServiceBaseUrl(serviceHost), serviceHost, std::move(net));
}

ServicePages::ServicePages(std::string baseUrl, std::string serviceHost, NetSettings net)
    : m_baseUrl(std::move(baseUrl)), m_serviceHost(std::move(serviceHost)), m_net(std::move(net))
{}

HttpCallLimits ServicePages::Limits(uint64_t maxBodyBytes) const
{
    HttpCallLimits limits;
    // The stored settings are copied into each call's limits; only the size cap varies between
    // requests.
    limits.net = m_net;
    limits.maxBodyBytes = maxBodyBytes;
    return limits;
}

std::string ServicePages::Get(const std::string& url, uint64_t maxBodyBytes) const
{
    return HttpGetText(url, Limits(maxBodyBytes));
}

// The answer is discarded, but its size is still capped at ShortAnswerBytes.
void ServicePages::SendKeptRequest(const std::string& url) const
{
    (void)Get(url, ShortAnswerBytes);
}

std::string ServicePages::LoginUrl(const std::string& userName, const std::string& password,
                                   const std::string& clientVersion, const std::string& mac) const
{
    // Values are joined as given, with no encoding here, so the returned address holds the raw
    // user name and password.
    return m_baseUrl + "dmt_login.jsp?un=" + userName + "&pw=" + password + "&v=" + clientVersion + "&mac=" + mac;
}

std::string ServicePages::CreateAccountUrl(const std::string& userName, const std::string& password,
                                           const std::string& email) const
{
    return m_baseUrl + "dmt_client.jsp?ac=N&p1=" + userName + "&p2=" + password + "&p3=" + email;
}

std::string ServicePages::ChangePasswordUrl(const std::string& userId, const std::string& newPassword,
                                            const std::string& currentPassword) const
{
    return m_baseUrl + "dmt_client.jsp?ac=P&p1=" + userId + "&p2=" + newPassword + "&p3=" + currentPassword;
}

std::string ServicePages::FetchSitesUrl() const
{
    return m_baseUrl + "dmt_sponsor.jsp";
}

std::string ServicePages::SearchContactsUrl(const std::string& prefix) const
{
    return m_baseUrl + "dmt_contact.jsp?s=" + prefix;
}

std::string ServicePages::SendInvitationUrl(const std::string& email, const std::string& userId, const std::string& to,
                                            const std::string& from) const
{
    return m_baseUrl + "dmt_invite.jsp?email=" + email + "&uid=" + userId + "&to=" + to + "&from=" + from;
}

std::string ServicePages::FetchAlertsUrl() const
{
    return m_baseUrl + "dmt_alert.jsp";
}

std::string ServicePages::FetchSystemMessageUrl(int lastMessageId, const std::string& userId) const
{
    // std::to_string writes the number in decimal: lastMessageId 42 and userId "7" give
    // "...dmt_msg.jsp?lid=42&uid=7".
    return m_baseUrl + "dmt_msg.jsp?lid=" + std::to_string(lastMessageId) + "&uid=" + userId;
}

std::string ServicePages::TrackClickUrl(const std::string& siteId, int position) const
{
    // A TrackPosition value such as TrackDepositPopup converts to its number, giving "pos=2".
    return m_baseUrl + "dmt_track.jsp?site=" + siteId + "&pos=" + std::to_string(position);
}

std::string ServicePages::TrackMessageUrl(const std::string& messageId) const
{
    return m_baseUrl + "dmt_msgtrack.jsp?id=" + messageId;
}

std::string ServicePages::Login(const std::string& userName, const std::string& password,
                                const std::string& clientVersion, const std::string& mac) const
{
    // Only the answer text comes back; a refused log-in is not told apart here.
    return Get(LoginUrl(userName, password, clientVersion, mac), ShortAnswerBytes);
}

std::string ServicePages::CreateAccount(const std::string& userName, const std::string& password,
                                        const std::string& email) const
{
    return Get(CreateAccountUrl(userName, password, email), ShortAnswerBytes);
}

std::string ServicePages::ChangePassword(const std::string& userId, const std::string& newPassword,
                                         const std::string& currentPassword) const
{
    return Get(ChangePasswordUrl(userId, newPassword, currentPassword), ShortAnswerBytes);
}

std::string ServicePages::FetchSites() const
{
    // Lists may be large, so they get ListAnswerBytes rather than ShortAnswerBytes.
    return Get(FetchSitesUrl(), ListAnswerBytes);
}

std::string ServicePages::SearchContacts(const std::string& prefix) const
{
    return Get(SearchContactsUrl(prefix), ListAnswerBytes);
}

std::string ServicePages::SendInvitation(const std::string& email, const std::string& userId, const std::string& to,
                                         const std::string& from) const
{
    return Get(SendInvitationUrl(email, userId, to, from), ShortAnswerBytes);
}

std::string ServicePages::FetchAlerts() const
{
    return Get(FetchAlertsUrl(), ListAnswerBytes);
}

std::string ServicePages::FetchSystemMessage(int lastMessageId, const std::string& userId) const
{
    // The system-message answer sits between the two caps, at MessageAnswerBytes.
    return Get(FetchSystemMessageUrl(lastMessageId, userId), MessageAnswerBytes);
}

std::string ServicePages::TrackClick(const std::string& siteId, int position) const
{
    return Get(TrackClickUrl(siteId, position), ShortAnswerBytes);
}

std::string ServicePages::TrackMessage(const std::string& messageId) const
{
    return Get(TrackMessageUrl(messageId), ShortAnswerBytes);
}

std::string ServicePages::AlertHistoryPageUrl() const
{
    return m_baseUrl + "dmt_lastalerts.jsp";
}

std::string ServicePages::HelpPageUrl() const
{
    // Unlike the other addresses, this one is built on the service origin, not on the pages'
    // folder.
    return ServiceOrigin(m_serviceHost) + "/help";
}

std::string ServicePages::AttentionPictureUrl() const
{
    return m_baseUrl + "logo/mess-attention.gif";
}

std::string ServicePages::UpdateControlFileUrl() const
{
    // The address is only returned; nothing in this class fetches it.
    return m_baseUrl + "Daubmate.INF";
}
