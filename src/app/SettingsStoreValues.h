/*
 * Forwards every SettingsValues read and write unchanged to a SettingsStore, so its secret-store
 * handling still applies.
 */
#pragma once
#include "app/SettingsStore.h"
#include "platform/SettingsValues.h"

// The settings store as the sites see it.
class SettingsStoreValues : public SettingsValues
{
public:
    explicit SettingsStoreValues(SettingsStore& store) : m_store(store) {}
    std::string ReadValue(const std::string& name) override { return m_store.ReadValue(name); }
    bool WriteValue(const std::string& name, const std::string& text) override
    {
        return m_store.WriteValue(name, text);
    }

private:
    // Not owned: the store must outlive this object.
    SettingsStore& m_store;
};
