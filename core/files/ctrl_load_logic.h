// The decisions of the review placeholder (CCtrlLoad): it keeps the live
// session while a data file is reviewed above it, and restores it when the
// review screen has closed.
#ifndef QUENTA_CORE_FILES_CTRL_LOAD_LOGIC_H
#define QUENTA_CORE_FILES_CTRL_LOAD_LOGIC_H

#include <memory>

#include "core/files/file_session.h"

class CDataFileManager;

class CCtrlLoadLogic {
public:
    CCtrlLoadLogic() = default;
    CCtrlLoadLogic(const CCtrlLoadLogic&) = delete;
    CCtrlLoadLogic& operator=(const CCtrlLoadLogic&) = delete;

    void SetPreviousSession(std::unique_ptr<SESSION_RECORD> record) { m_pPrevious = std::move(record); }
    const SESSION_RECORD* GetPreviousSession() const { return m_pPrevious.get(); }
    // Set once the reviewed system has been selected; only then are its
    // per-system settings stored when the review ends.
    void SetReviewSystemSelected(bool selected) { m_bReviewSelected = selected; }
    bool IsReviewSystemSelected() const { return m_bReviewSelected; }

    // True when the screen must leave: it became the top screen again
    // because the review screen above it closed.
    static bool ShouldLeaveOnActivate(int reason);
    // The close: stores the reviewed system's settings, restores the live
    // session. Runs once; later calls do nothing.
    void Close(CDataFileManager& files);
    bool IsClosed() const { return m_bClosed; }

private:
    std::unique_ptr<SESSION_RECORD> m_pPrevious;
    bool m_bReviewSelected = false;
    bool m_bClosed = false;
};

#endif
