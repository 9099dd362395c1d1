/*
 * Wraps another Storage so that every call except PoolUse goes through Timed before reaching the
 * wrapped object's method of the same name. Each call passes Timed a string equal to the method's
 * own name and a lambda that captures by reference, so the caller's arguments reach the inner call
 * as they are. Methods with a result return whatever Timed gives back, and void methods use Timed
 * only for its effect. The HistogramFamily handed to the constructor is never touched directly
 * here, so any use of it happens inside Timed.
 */
#include "server/MeteredStorage.h"

// Both the wrapped storage and the histogram arrive by reference from the caller; this constructor
// makes neither of them.
MeteredStorage::MeteredStorage(Storage& inner, HistogramFamily& calls) : m_inner(inner), m_calls(calls) {}

void MeteredStorage::InTransaction(const std::function<void()>& work)
{
    // The lambda runs the whole of work inside the inner transaction, so whatever Timed does under
    // "InTransaction" spans every storage call work makes. Calls that work makes through this
    // wrapper also pass through Timed under their own names.
    Timed("InTransaction", [&] { m_inner.InTransaction(work); });
}

int64_t MeteredStorage::DataVersion()
{
    // In every method below, the string given to Timed equals the method's name; a new method
    // should keep that pairing so its calls can be told apart from the others.
    return Timed("DataVersion", [&] { return m_inner.DataVersion(); });
}

std::optional<std::string> MeteredStorage::Meta(const std::string& key)
{
    return Timed("Meta", [&] { return m_inner.Meta(key); });
}

void MeteredStorage::SetMeta(const std::string& key, const std::string& value)
{
    Timed("SetMeta", [&] { m_inner.SetMeta(key, value); });
}

bool MeteredStorage::AddMeta(const std::string& key, const std::string& value)
{
    return Timed("AddMeta", [&] { return m_inner.AddMeta(key, value); });
}

std::optional<UserRecord> MeteredStorage::FindUserByName(const std::string& userName)
{
    return Timed("FindUserByName", [&] { return m_inner.FindUserByName(userName); });
}

std::optional<UserRecord> MeteredStorage::FindUserById(int64_t id)
{
    return Timed("FindUserById", [&] { return m_inner.FindUserById(id); });
}

// The optional id comes back from the inner CreateUser untouched; an empty result is not turned
// into an error here.
std::optional<int64_t> MeteredStorage::CreateUser(const std::string& userName, const std::string& email,
                                                  const std::string& passwordHash, int64_t now)
{
    return Timed("CreateUser", [&] { return m_inner.CreateUser(userName, email, passwordHash, now); });
}

bool MeteredStorage::SetPasswordHash(int64_t userId, const std::string& passwordHash)
{
    return Timed("SetPasswordHash", [&] { return m_inner.SetPasswordHash(userId, passwordHash); });
}

bool MeteredStorage::ReplacePassword(int64_t userId, const std::string& passwordHash)
{
    return Timed("ReplacePassword", [&] { return m_inner.ReplacePassword(userId, passwordHash); });
}

void MeteredStorage::RecordLogin(int64_t userId, const std::string& address, const std::string& version,
                                 const std::string& mac, int64_t now)
{
    // The lambda returns void, so Timed wraps this call for its effect alone and nothing is
    // returned.
    Timed("RecordLogin", [&] { m_inner.RecordLogin(userId, address, version, mac, now); });
}

bool MeteredStorage::HasLoginFrom(int64_t userId, const std::string& address, int64_t since)
{
    return Timed("HasLoginFrom", [&] { return m_inner.HasLoginFrom(userId, address, since); });
}

// prefix is captured by reference along with limit, so the view the caller passed is the one the
// inner query reads.
std::vector<UserRecord> MeteredStorage::UsersStartingWith(std::string_view prefix, int limit)
{
    return Timed("UsersStartingWith", [&] { return m_inner.UsersStartingWith(prefix, limit); });
}

std::vector<UserRecord> MeteredStorage::ListUsers()
{
    return Timed("ListUsers", [&] { return m_inner.ListUsers(); });
}

int64_t MeteredStorage::CountUsers()
{
    return Timed("CountUsers", [&] { return m_inner.CountUsers(); });
}

bool MeteredStorage::SetUserDisabled(int64_t userId, int64_t disabledAt)
{
    return Timed("SetUserDisabled", [&] { return m_inner.SetUserDisabled(userId, disabledAt); });
}

std::vector<LoginEvent> MeteredStorage::RecentLogins(int64_t userId, int limit)
{
    return Timed("RecentLogins", [&] { return m_inner.RecentLogins(userId, limit); });
}

std::vector<SiteRecord> MeteredStorage::ListSites()
{
    return Timed("ListSites", [&] { return m_inner.ListSites(); });
}

std::optional<SiteRecord> MeteredStorage::FindSite(const std::string& id)
{
    return Timed("FindSite", [&] { return m_inner.FindSite(id); });
}

void MeteredStorage::SaveSite(const SiteRecord& site)
{
    Timed("SaveSite", [&] { m_inner.SaveSite(site); });
}

bool MeteredStorage::RemoveSite(const std::string& id)
{
    return Timed("RemoveSite", [&] { return m_inner.RemoveSite(id); });
}

int64_t MeteredStorage::CountSites()
{
    return Timed("CountSites", [&] { return m_inner.CountSites(); });
}

int64_t MeteredStorage::PublishAlert(const AlertRecord& alert)
{
    return Timed("PublishAlert", [&] { return m_inner.PublishAlert(alert); });
}

bool MeteredStorage::ClearAlert(const std::string& siteId, AlertKind kind, int64_t now)
{
    return Timed("ClearAlert", [&] { return m_inner.ClearAlert(siteId, kind, now); });
}

std::vector<AlertRecord> MeteredStorage::CurrentAlerts(int64_t now)
{
    return Timed("CurrentAlerts", [&] { return m_inner.CurrentAlerts(now); });
}

std::vector<AlertRecord> MeteredStorage::RecentAlerts(int limit)
{
    return Timed("RecentAlerts", [&] { return m_inner.RecentAlerts(limit); });
}

int64_t MeteredStorage::PostMessage(const SystemMessageRecord& message)
{
    return Timed("PostMessage", [&] { return m_inner.PostMessage(message); });
}

std::vector<SystemMessageRecord> MeteredStorage::MessagesAfter(int64_t afterId, int64_t now, int limit)
{
    return Timed("MessagesAfter", [&] { return m_inner.MessagesAfter(afterId, now, limit); });
}

bool MeteredStorage::MessageExists(int64_t id)
{
    return Timed("MessageExists", [&] { return m_inner.MessageExists(id); });
}

std::vector<SystemMessageRecord> MeteredStorage::LiveMessages(int64_t now)
{
    return Timed("LiveMessages", [&] { return m_inner.LiveMessages(now); });
}

bool MeteredStorage::EndMessage(int64_t id, int64_t now)
{
    return Timed("EndMessage", [&] { return m_inner.EndMessage(id, now); });
}

// Click and census records take their time from the caller's now; nothing in this wrapper reads a
// clock or alters the values.
void MeteredStorage::RecordSiteClick(const std::string& siteId, int pos, int64_t now)
{
    Timed("RecordSiteClick", [&] { m_inner.RecordSiteClick(siteId, pos, now); });
}

void MeteredStorage::RecordMessageClick(int64_t messageId, int64_t now)
{
    Timed("RecordMessageClick", [&] { m_inner.RecordMessageClick(messageId, now); });
}

std::vector<ClickCount> MeteredStorage::ClickCounts()
{
    return Timed("ClickCounts", [&] { return m_inner.ClickCounts(); });
}

std::vector<BucketCount> MeteredStorage::Tallies(Tally tally, int64_t from, int64_t to, int64_t bucketSeconds)
{
    return Timed("Tallies", [&] { return m_inner.Tallies(tally, from, to, bucketSeconds); });
}

void MeteredStorage::RecordChatCensus(int64_t at, int64_t members)
{
    Timed("RecordChatCensus", [&] { m_inner.RecordChatCensus(at, members); });
}

std::vector<BucketCount> MeteredStorage::ChatCensusPeaks(int64_t from, int64_t to, int64_t bucketSeconds)
{
    return Timed("ChatCensusPeaks", [&] { return m_inner.ChatCensusPeaks(from, to, bucketSeconds); });
}

std::vector<AlertClickCount> MeteredStorage::AlertClicks(int64_t from, int64_t to, int limit)
{
    return Timed("AlertClicks", [&] { return m_inner.AlertClicks(from, to, limit); });
}

std::vector<SiteClickCount> MeteredStorage::SiteClicks(int64_t from, int64_t to)
{
    return Timed("SiteClicks", [&] { return m_inner.SiteClicks(from, to); });
}

void MeteredStorage::RecordInvitation(const InvitationRecord& invitation)
{
    Timed("RecordInvitation", [&] { m_inner.RecordInvitation(invitation); });
}

std::vector<InvitationRecord> MeteredStorage::ListInvitations()
{
    return Timed("ListInvitations", [&] { return m_inner.ListInvitations(); });
}

int64_t MeteredStorage::CountInvitations()
{
    return Timed("CountInvitations", [&] { return m_inner.CountInvitations(); });
}

int64_t MeteredStorage::RemoveInvitations(int64_t throughId)
{
    return Timed("RemoveInvitations", [&] { return m_inner.RemoveInvitations(throughId); });
}

AttemptCount MeteredStorage::ReadAttempts(const std::string& kind, const std::string& key)
{
    return Timed("ReadAttempts", [&] { return m_inner.ReadAttempts(kind, key); });
}

// kind, key, now and forgetBefore all reach the inner AddAttempt unchanged, and the AttemptCount
// it yields is returned as Timed gives it back.
AttemptCount MeteredStorage::AddAttempt(const std::string& kind, const std::string& key, int64_t now,
                                        int64_t forgetBefore)
{
    return Timed("AddAttempt", [&] { return m_inner.AddAttempt(kind, key, now, forgetBefore); });
}

// expectedLastAt is passed through as given, so any comparison against the stored last attempt
// happens entirely in the wrapped storage.
bool MeteredStorage::ClaimAttempt(const std::string& kind, const std::string& key, int64_t expectedLastAt, int64_t now)
{
    return Timed("ClaimAttempt", [&] { return m_inner.ClaimAttempt(kind, key, expectedLastAt, now); });
}

void MeteredStorage::ReturnAttempt(const std::string& kind, const std::string& key)
{
    Timed("ReturnAttempt", [&] { m_inner.ReturnAttempt(kind, key); });
}

void MeteredStorage::ClearAttempts(const std::string& kind, const std::string& key)
{
    Timed("ClearAttempts", [&] { m_inner.ClearAttempts(kind, key); });
}

void MeteredStorage::ForgetAttempts(int64_t before)
{
    Timed("ForgetAttempts", [&] { m_inner.ForgetAttempts(before); });
}

std::optional<int64_t> MeteredStorage::CreateOperator(const OperatorRecord& record)
{
    return Timed("CreateOperator", [&] { return m_inner.CreateOperator(record); });
}

std::optional<OperatorRecord> MeteredStorage::FindOperator(const std::string& name)
{
    return Timed("FindOperator", [&] { return m_inner.FindOperator(name); });
}

std::optional<OperatorRecord> MeteredStorage::FindOperatorById(int64_t id)
{
    return Timed("FindOperatorById", [&] { return m_inner.FindOperatorById(id); });
}

std::vector<OperatorRecord> MeteredStorage::ListOperators()
{
    return Timed("ListOperators", [&] { return m_inner.ListOperators(); });
}

bool MeteredStorage::SaveOperator(const OperatorRecord& record)
{
    return Timed("SaveOperator", [&] { return m_inner.SaveOperator(record); });
}

bool MeteredStorage::RemoveOperator(int64_t id)
{
    return Timed("RemoveOperator", [&] { return m_inner.RemoveOperator(id); });
}

bool MeteredStorage::ClaimTotpStep(int64_t operatorId, int64_t step)
{
    return Timed("ClaimTotpStep", [&] { return m_inner.ClaimTotpStep(operatorId, step); });
}

void MeteredStorage::CreateConsoleSession(const ConsoleSessionRecord& session)
{
    Timed("CreateConsoleSession", [&] { m_inner.CreateConsoleSession(session); });
}

std::optional<ConsoleSessionRecord> MeteredStorage::FindConsoleSession(const std::string& idHash)
{
    return Timed("FindConsoleSession", [&] { return m_inner.FindConsoleSession(idHash); });
}

void MeteredStorage::TouchConsoleSession(const std::string& idHash, int64_t now)
{
    Timed("TouchConsoleSession", [&] { m_inner.TouchConsoleSession(idHash, now); });
}

void MeteredStorage::EndConsoleSession(const std::string& idHash)
{
    Timed("EndConsoleSession", [&] { m_inner.EndConsoleSession(idHash); });
}

void MeteredStorage::EndConsoleSessionsOf(int64_t operatorId)
{
    Timed("EndConsoleSessionsOf", [&] { m_inner.EndConsoleSessionsOf(operatorId); });
}

void MeteredStorage::ForgetConsoleSessions(int64_t lastSeenBefore, int64_t createdBefore)
{
    Timed("ForgetConsoleSessions", [&] { m_inner.ForgetConsoleSessions(lastSeenBefore, createdBefore); });
}

void MeteredStorage::RecordAudit(const AuditRecord& record)
{
    Timed("RecordAudit", [&] { m_inner.RecordAudit(record); });
}

std::vector<AuditRecord> MeteredStorage::RecentAudit(int limit)
{
    return Timed("RecentAudit", [&] { return m_inner.RecentAudit(limit); });
}

// The only method not passed through Timed: it calls the inner storage directly, so neither Timed
// nor the histogram is involved in reading pool use.
StoragePoolUse MeteredStorage::PoolUse()
{
    return m_inner.PoolUse();
}

void MeteredStorage::Ping()
{
    // Ping goes through Timed under its own name, keeping it apart from the data calls' names.
    Timed("Ping", [&] { m_inner.Ping(); });
}

std::vector<std::string> MeteredStorage::IntegrityProblems()
{
    // The list of problem texts is returned as Timed gives it back, with nothing filtered or added
    // here.
    return Timed("IntegrityProblems", [&] { return m_inner.IntegrityProblems(); });
}
