#pragma once
// The readers of every service answer, in one include.
#include "service/AlertListAnswer.h"
#include "service/LoginAnswer.h"
#include "service/MessageListAnswer.h"
#include "service/SiteDirectoryAnswer.h"
#include "service/TextAnswers.h"
#include "service/UserListAnswer.h"
