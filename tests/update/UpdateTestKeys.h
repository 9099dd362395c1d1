#pragma once
#include "update/ControlFileRelease.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <string>

// A fresh Ed25519 key pair in hex, as the signing tool and the engine's settings take it.
struct KeyPair
{
    std::string publicHex;
    std::string secretHex;
};

inline KeyPair MakeKeyPair()
{
    EXPECT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    char pkHex[sizeof pk * 2 + 1];
    char skHex[sizeof sk * 2 + 1];
    sodium_bin2hex(pkHex, sizeof pkHex, pk, sizeof pk);
    sodium_bin2hex(skHex, sizeof skHex, sk, sizeof sk);
    return {pkHex, skHex};
}

// A release stamp good until 2100.
inline ReleaseStamp FreshStamp(int64_t serial = 1)
{
    return {serial, 4102444800};
}
