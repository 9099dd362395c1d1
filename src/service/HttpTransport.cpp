#include "service/HttpTransport.h"

#include "BuildConfig.h"
#include "service/HttpClient.h"
#include "service/QueryEncoding.h"
#include "service/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

bool IsErrorAnswer(const std::string& answer)
{
    return answer.compare(0, 7, "!ERROR!") == 0;
}

std::string ServiceBaseUrl(const std::string& serviceHost)
{
    return "http://" + serviceHost + "/sys/";
}

std::string ServiceBaseUrl()
{
    return ServiceBaseUrl(BuildConfig::ServiceHost);
}

std::string HttpGetText(const std::string& url)
{
    std::string body;
    HttpClient client;
    const HttpResult result = client.Get(EncodeQueryString(Trim(url)), [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
    });
    if (!result.ok)
        return ErrorAnswerPrefix + result.statusLine;
    return Trim(body);
}

bool HttpDownloadFile(const std::string& url, const std::string& fileName)
{
    std::string body;
    HttpClient client;
    const HttpResult result = client.Get(Trim(url), [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
    });
    if (!result.ok)
        return false;
    // Written beside the target and renamed over it, so a failed write never leaves a
    // truncated file where a good one was.
    const std::string temp = fileName + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(body.data(), static_cast<std::streamsize>(body.size())) || !out.flush()) {
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, fileName, ec);
    if (ec) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
