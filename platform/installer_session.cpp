#include "platform/installer_session.h"

#include <cctype>
#include <utility>

namespace platform {

namespace {

std::string FieldText(const QuentaInstallerRecord& record, unsigned n) {
    if (n > record.nFields || record.pFields == nullptr) return {};
    const QuentaInstallerField& field = record.pFields[n];
    if (field.bInteger) return std::to_string(field.nInteger);
    return field.pszText ? field.pszText : "";
}

bool IsBlank(const std::string& text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

CInstallerRecord::CInstallerRecord(unsigned fieldCount)
    : m_Texts(fieldCount + 1), m_Fields(fieldCount + 1, QuentaInstallerField{0, 0, nullptr}) {}

void CInstallerRecord::SetString(unsigned field, std::string text) {
    if (field >= m_Fields.size()) return;
    m_Texts[field] = std::move(text);
    m_Fields[field].bInteger = 0;
}

void CInstallerRecord::SetInteger(unsigned field, int value) {
    if (field >= m_Fields.size()) return;
    m_Fields[field].bInteger = 1;
    m_Fields[field].nInteger = value;
}

const QuentaInstallerRecord* CInstallerRecord::Get() {
    for (std::size_t n = 0; n < m_Fields.size(); ++n)
        m_Fields[n].pszText = m_Fields[n].bInteger ? nullptr : m_Texts[n].c_str();
    m_Record.nFields = static_cast<unsigned>(m_Fields.size() - 1);
    m_Record.pFields = m_Fields.data();
    return &m_Record;
}

unsigned CopyInstallerProperty(const std::string& value, char* buffer, unsigned* size) {
    if (size == nullptr) return QUENTA_INSTALLER_INVALID_PARAMETER;
    const unsigned capacity = *size;
    *size = static_cast<unsigned>(value.size());
    if (buffer == nullptr || capacity <= value.size()) {
        if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
        return QUENTA_INSTALLER_MORE_DATA;
    }
    value.copy(buffer, value.size());
    buffer[value.size()] = '\0';
    return QUENTA_INSTALLER_SUCCESS;
}

std::string GetInstallerProperty(QuentaInstallerSession* session, const char* name) {
    if (session == nullptr || session->GetProperty == nullptr) return {};
    char probe[1] = {0};
    unsigned length = 0;
    unsigned rc = session->GetProperty(session->pContext, name, probe, &length);
    if (rc != QUENTA_INSTALLER_MORE_DATA && rc != QUENTA_INSTALLER_SUCCESS) return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    unsigned size = length + 1;
    if (session->GetProperty(session->pContext, name, buffer.data(), &size) != QUENTA_INSTALLER_SUCCESS)
        return {};
    return std::string(buffer.data(), size < length ? size : length);
}

int SendInstallerMessage(QuentaInstallerSession* session, std::uint32_t type, CInstallerRecord& record) {
    if (session == nullptr || session->ProcessMessage == nullptr) return 0;
    return session->ProcessMessage(session->pContext, type, record.Get());
}

std::string FormatInstallerRecord(const QuentaInstallerRecord& record) {
    const std::string format = FieldText(record, 0);
    std::string out;
    if (format.empty()) {
        for (unsigned n = 1; n <= record.nFields; ++n) {
            const std::string text = FieldText(record, n);
            if (IsBlank(text)) continue;
            if (!out.empty()) out += ' ';
            out += std::to_string(n);
            out += ": ";
            out += text;
        }
        return out;
    }
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if ((c == '[' || c == ']') && i + 1 < format.size() && format[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '[') {
            std::size_t end = i + 1;
            while (end < format.size() && std::isdigit(static_cast<unsigned char>(format[end]))) ++end;
            if (end > i + 1 && end < format.size() && format[end] == ']' && end - i <= 4) {
                out +=
                    FieldText(record, static_cast<unsigned>(std::stoul(format.substr(i + 1, end - i - 1))));
                i = end;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace platform
