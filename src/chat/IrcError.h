#pragma once
#include <stdexcept>

// A failed Connect or a failed write on an open chat connection.
class IrcError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
