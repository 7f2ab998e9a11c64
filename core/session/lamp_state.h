// The communication lamp of the status bar: two blinking phases while
// replies arrive, an idle image otherwise.
#ifndef QUENTA_CORE_SESSION_LAMP_STATE_H
#define QUENTA_CORE_SESSION_LAMP_STATE_H

struct CLampState {
    static constexpr int kIdleImage = 2;
    bool LampActive = false;
    int LampImage = kIdleImage;

    void SetActive(bool active) {
        if (active) {
            LampImage = LampActive ? (LampImage == 0 ? 1 : 0) : 0;
            LampActive = true;
        } else {
            LampImage = kIdleImage;
            LampActive = false;
        }
    }
};

#endif
