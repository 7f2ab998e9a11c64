#include "controls/panel_button_model.h"

void CPanelButtonModel::Draw(ICanvas& canvas, CTRL_RECT rect, std::uint32_t itemState) const {
    const bool pressed = IsPressed(itemState);
    const std::int32_t offset = pressed ? 1 : 0;
    CTRL_COLOR background = CTRL_COLOR::Sys(COLOR_BTNFACE);
    CTRL_COLOR text = CTRL_COLOR::Sys(COLOR_BTNTEXT);
    if (m_nFlags & PBF_FACE_STYLE) {
        if (m_nFlags & PBF_SELECTED) {
            canvas.FrameRect(rect, CTRL_COLOR::Rgb(0x000000));
            rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        }
    } else if (m_nFlags & PBF_SELECTED) {
        background = CTRL_COLOR::Rgb(0x000000);
        text = CTRL_COLOR::Rgb(0xFFFFFF);
    }
    canvas.FillRect(rect, background);
    canvas.SetBkColor(background);
    canvas.SetTextColor(text);
    if (pressed)
        canvas.FrameRect(rect, CTRL_COLOR::Sys(COLOR_3DDKSHADOW));
    else
        canvas.DrawEdge(rect, BDR_RAISEDINNER, BF_RECT);
    if (!m_strCaption.empty())
        canvas.DrawStateText(m_strCaption, rect.left + m_nMarginX + offset, rect.top + m_nMarginY + offset,
                             (itemState & ODS_DISABLED) != 0);
}
