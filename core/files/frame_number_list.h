// The session's frame number and the remembered frame numbers (newest
// first, at most 20, no two equal), as the settings value FrameNo keeps them.
#ifndef QUENTA_CORE_FILES_FRAME_NUMBER_LIST_H
#define QUENTA_CORE_FILES_FRAME_NUMBER_LIST_H

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t kMaxFrameNumbers = 20;

// The session's number becomes `text`; with `remember` a non-empty text
// moves to (or enters at) the head of the list and the tail is cut to 20.
void SetFrameNumber(std::string& current, std::vector<std::string>& remembered, const std::string& text,
                    bool remember);

// The entries a frame-number combo box lists (empty ones skipped, order
// kept) and the index of the one equal to `current` (-1 for none).
struct FRAME_NUMBER_CHOICES {
    std::vector<std::string> entries;
    int selected = -1;
};
FRAME_NUMBER_CHOICES FrameNumberChoices(const std::vector<std::string>& remembered,
                                        const std::string& current);

// What the frame-number dialog needs from the manager.
class IFrameNumberHost {
public:
    virtual ~IFrameNumberHost() = default;
    virtual void BeginModal() = 0;
    virtual bool EndModal() = 0;
    // Shows the dialog over the choices with `text` preset; true on OK with
    // the combo's text in `text`.
    virtual bool RunFrameNumberDialog(const FRAME_NUMBER_CHOICES& choices, std::string& text) = 0;
};

// Asks for the frame number; on OK it becomes the session's and is
// remembered. Returns the dialog's result.
bool AskFrameNumber(IFrameNumberHost& host, std::string& current, std::vector<std::string>& remembered);

#endif
