// The installer session a custom action runs in: a small C interface, so an
// action library and the program hosting it share no C++ types.
//
// The host fills a QuentaInstallerSession and passes it to the action's entry
// (QuentaCustomAction). Records are built by the action and live only for the
// call of ProcessMessage. Texts are UTF-8.
#ifndef QUENTA_PLATFORM_INSTALLER_SESSION_H
#define QUENTA_PLATFORM_INSTALLER_SESSION_H

#ifdef __cplusplus
#include <cstdint>
#include <string>
#include <vector>
extern "C" {
#endif

// Message types (the high byte) and the button/icon flags of a record.
#define QUENTA_INSTALLMESSAGE_ERROR 0x01000000u
#define QUENTA_INSTALLMESSAGE_WARNING 0x02000000u
#define QUENTA_INSTALLMESSAGE_INFO 0x04000000u
#define QUENTA_MB_OK 0x00000000u
#define QUENTA_MB_ICONEXCLAMATION 0x00000030u

// GetProperty results.
#define QUENTA_INSTALLER_SUCCESS 0u
#define QUENTA_INSTALLER_MORE_DATA 234u
#define QUENTA_INSTALLER_INVALID_PARAMETER 87u

typedef struct QuentaInstallerField {
    int bInteger;  // nonzero: nInteger holds the value, else pszText (null = empty)
    int nInteger;
    const char* pszText;
} QuentaInstallerField;

typedef struct QuentaInstallerRecord {
    unsigned nFields;                     // fields 1..nFields; field 0 is the template
    const QuentaInstallerField* pFields;  // nFields + 1 entries
} QuentaInstallerRecord;

typedef struct QuentaInstallerSession {
    void* pContext;
    // Copies the property's value and a terminating NUL into pszValue when
    // *pcchValue (characters, NUL included) is large enough; always sets
    // *pcchValue to the value's length without the NUL. An unknown property
    // is empty. QUENTA_INSTALLER_MORE_DATA when the buffer was too small.
    unsigned (*GetProperty)(void* pContext, const char* pszName, char* pszValue, unsigned* pcchValue);
    // Sends one record; the host's answer (0: none).
    int (*ProcessMessage)(void* pContext, unsigned nMessageType, const QuentaInstallerRecord* pRecord);
} QuentaInstallerSession;

// The entry of a custom action library; its result goes back to the installer.
typedef unsigned (*QuentaCustomAction)(QuentaInstallerSession* hSession);

#ifdef __cplusplus
}

namespace platform {

// A record under construction: fields are numbered from 1, field 0 is the template.
class CInstallerRecord {
public:
    explicit CInstallerRecord(unsigned fieldCount);
    void SetString(unsigned field, std::string text);
    void SetInteger(unsigned field, int value);
    // Valid until the record changes or is destroyed.
    const QuentaInstallerRecord* Get();

private:
    std::vector<std::string> m_Texts;
    std::vector<QuentaInstallerField> m_Fields;
    QuentaInstallerRecord m_Record{};
};

// The host's side of GetProperty: copies `value` as that function describes.
unsigned CopyInstallerProperty(const std::string& value, char* buffer, unsigned* size);

// The property's value: its length first, then the value. Empty without a session.
std::string GetInstallerProperty(QuentaInstallerSession* session, const char* name);
// Sends a record; 0 without a session.
int SendInstallerMessage(QuentaInstallerSession* session, std::uint32_t type, CInstallerRecord& record);

// A record as one text: the template with [n] replaced by field n ("[[" and "]]"
// stand for brackets); without a template "n: value" for each field that is not
// blank, separated by blanks.
std::string FormatInstallerRecord(const QuentaInstallerRecord& record);

}  // namespace platform
#endif

#endif
