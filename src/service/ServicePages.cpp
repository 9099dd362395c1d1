#include "service/ServicePages.h"

#include "BuildConfig.h"
#include "service/HttpTransport.h"

#include <utility>

ServicePages::ServicePages() : ServicePages(ServiceBaseUrl(), BuildConfig::ServiceHost) {}

ServicePages ServicePages::ForHost(const std::string& serviceHost)
{
    return ServicePages(ServiceBaseUrl(serviceHost), serviceHost);
}

ServicePages::ServicePages(std::string baseUrl, std::string serviceHost)
    : m_baseUrl(std::move(baseUrl)), m_serviceHost(std::move(serviceHost))
{}

std::string ServicePages::LoginUrl(const std::string& userName, const std::string& password,
                                   const std::string& clientVersion, const std::string& mac) const
{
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
    return m_baseUrl + "dmt_msg.jsp?lid=" + std::to_string(lastMessageId) + "&uid=" + userId;
}

std::string ServicePages::TrackClickUrl(const std::string& siteId, int position) const
{
    return m_baseUrl + "dmt_track.jsp?site=" + siteId + "&pos=" + std::to_string(position);
}

std::string ServicePages::TrackMessageUrl(const std::string& messageId) const
{
    return m_baseUrl + "dmt_msgtrack.jsp?id=" + messageId;
}

std::string ServicePages::Login(const std::string& userName, const std::string& password,
                                const std::string& clientVersion, const std::string& mac) const
{
    return HttpGetText(LoginUrl(userName, password, clientVersion, mac));
}

std::string ServicePages::CreateAccount(const std::string& userName, const std::string& password,
                                        const std::string& email) const
{
    return HttpGetText(CreateAccountUrl(userName, password, email));
}

std::string ServicePages::ChangePassword(const std::string& userId, const std::string& newPassword,
                                         const std::string& currentPassword) const
{
    return HttpGetText(ChangePasswordUrl(userId, newPassword, currentPassword));
}

std::string ServicePages::FetchSites() const
{
    return HttpGetText(FetchSitesUrl());
}

std::string ServicePages::SearchContacts(const std::string& prefix) const
{
    return HttpGetText(SearchContactsUrl(prefix));
}

std::string ServicePages::SendInvitation(const std::string& email, const std::string& userId, const std::string& to,
                                         const std::string& from) const
{
    return HttpGetText(SendInvitationUrl(email, userId, to, from));
}

std::string ServicePages::FetchAlerts() const
{
    return HttpGetText(FetchAlertsUrl());
}

std::string ServicePages::FetchSystemMessage(int lastMessageId, const std::string& userId) const
{
    return HttpGetText(FetchSystemMessageUrl(lastMessageId, userId));
}

std::string ServicePages::TrackClick(const std::string& siteId, int position) const
{
    return HttpGetText(TrackClickUrl(siteId, position));
}

std::string ServicePages::TrackMessage(const std::string& messageId) const
{
    return HttpGetText(TrackMessageUrl(messageId));
}

std::string ServicePages::AlertHistoryPageUrl() const
{
    return m_baseUrl + "dmt_lastalerts.jsp";
}

std::string ServicePages::HelpPageUrl() const
{
    return "http://" + m_serviceHost + "/help";
}

std::string ServicePages::AttentionPictureUrl() const
{
    return m_baseUrl + "logo/mess-attention.gif";
}

std::string ServicePages::UpdateControlFileUrl() const
{
    return m_baseUrl + "Daubmate.INF";
}
