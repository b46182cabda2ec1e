// The key form shared by both builds of the settings store.
#include "SettingsStore.h"

CKSTSettingsStore::CKSTSettingsStore(LPCWSTR baseKey) : m_baseKey(baseKey ? baseKey : u""), m_buffer{} {}

std::u16string CKSTSettingsStore::MakeKey(LPCWSTR section, LPCWSTR name) const
{
    std::u16string key = m_baseKey;
    if (section && *section) {
        key += u'\\';
        key += section;
    }
    if (name && *name) {
        key += u'|';
        key += name;
    }
    return key;
}
