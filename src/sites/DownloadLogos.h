#pragma once
#include "service/HttpTransport.h"
#include "sites/TSite.h"

#include <functional>
#include <string>
#include <vector>

// Progress of DownloadLogos: the status text, the bar's position and its maximum.
using LogoProgress = std::function<void(const std::string& status, int position, int maximum)>;

// Fetches the attention picture to appFolder/"mess-attention.gif", then every non-favourite's
// ImageURL to appFolder/ID + "_logo.gif" (the attention picture again when that fails). IDs that
// are not plain file names get no file. Progress: 0 of N sites first, 1 after the attention
// picture, i + 1 after site i, favourites included. Every download is bounded by limits (a logo
// is a small picture).
void DownloadLogos(const std::vector<TSite>& sites, const std::string& attentionPictureUrl,
                   const std::string& appFolder, const LogoProgress& progress, const HttpCallLimits& limits);

// ID + "_logo.gif" when the ID is safe as a file name in the application folder, else empty.
std::string LogoFileName(const std::string& siteId);
