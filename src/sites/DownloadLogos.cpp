/*
 * Downloads the alert background picture and one logo per non-favourite site into the application
 * folder, reporting progress after each step.
 */
#include "sites/DownloadLogos.h"

#include "service/HttpTransport.h"

namespace {
std::string InFolder(const std::string& folder, const std::string& name)
{
    // An empty folder leaves the bare name, and a folder already ending in '/' gets no second
    // slash.
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}
} // namespace

std::string LogoFileName(const std::string& siteId)
{
    // The ID comes from the service: it must not reach outside the application folder.
    if (siteId.empty() || siteId == "." || siteId == ".." || siteId.size() > 200)
        return {};
    for (const char c : siteId) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32)
            return {};
    }
    return siteId + "_logo.gif";
}

void DownloadLogos(const std::vector<TSite>& sites, const std::string& attentionPictureUrl,
                   const std::string& appFolder, const LogoProgress& progress, const HttpCallLimits& limits)
{
    // Progress is reported against the number of sites. With three sites the positions run 0, 1,
    // then 1, 2, 3, so site 0 repeats the position reached after the attention picture.
    const int maximum = static_cast<int>(sites.size());
    const std::string status = "Accessing resources...";
    if (progress)
        progress(status, 0, maximum);

    const std::string attentionFile = InFolder(appFolder, "mess-attention.gif");
    // Popups then lack their background picture; nothing else depends on it.
    (void)HttpDownloadFile(attentionPictureUrl, attentionFile, limits);
    if (progress)
        progress(status, 1, maximum);

    for (size_t i = 0; i < sites.size(); ++i) {
        const TSite& site = sites[i];
        // Favourites get no logo file but still advance the progress bar.
        const std::string name = IsFavourite(site) ? std::string() : LogoFileName(site.ID);
        if (!name.empty()) {
            const std::string file = InFolder(appFolder, name);
            // A logo that fails to download is replaced by the attention picture under the logo's
            // name; a failure of that too is ignored.
            if (!HttpDownloadFile(site.ImageURL, file, limits))
                (void)HttpDownloadFile(attentionPictureUrl, file, limits);
        }
        if (progress)
            progress(status, static_cast<int>(i) + 1, maximum);
    }
}
