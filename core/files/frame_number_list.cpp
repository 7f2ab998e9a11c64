#include "core/files/frame_number_list.h"

#include <algorithm>

void SetFrameNumber(std::string& current, std::vector<std::string>& remembered, const std::string& text,
                    bool remember) {
    current = text;
    if (text.empty() || !remember) return;
    std::erase(remembered, text);
    remembered.insert(remembered.begin(), text);
    if (remembered.size() > kMaxFrameNumbers) remembered.resize(kMaxFrameNumbers);
}

FRAME_NUMBER_CHOICES FrameNumberChoices(const std::vector<std::string>& remembered,
                                        const std::string& current) {
    FRAME_NUMBER_CHOICES choices;
    for (const std::string& entry : remembered) {
        if (entry.empty()) continue;
        if (choices.selected < 0 && !current.empty() && entry == current)
            choices.selected = static_cast<int>(choices.entries.size());
        choices.entries.push_back(entry);
    }
    return choices;
}

bool AskFrameNumber(IFrameNumberHost& host, std::string& current, std::vector<std::string>& remembered) {
    std::string text = current;
    const FRAME_NUMBER_CHOICES choices = FrameNumberChoices(remembered, current);
    host.BeginModal();
    const bool ok = host.RunFrameNumberDialog(choices, text);
    host.EndModal();
    if (ok) SetFrameNumber(current, remembered, text, true);
    return ok;
}
