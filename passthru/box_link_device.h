// The interface box reached over a serial port or the box's USB transport: port handling, the
// connect sequence with its port search, and the frame operations of the link protocol.
#ifndef QUENTA_PASSTHRU_BOX_LINK_DEVICE_H
#define QUENTA_PASSTHRU_BOX_LINK_DEVICE_H

#include <atomic>
#include <cstdint>
#include <string>

#include "passthru/link_frame.h"
#include "passthru/pass_thru_device.h"
#include "platform/serial_port.h"

class CBoxLinkDevice : public CPassThruDevice {
public:
    enum PortKind : std::uint32_t { kPortNone = 0, kPortCom = 1, kPortUsb = 2 };

    CBoxLinkDevice();
    ~CBoxLinkDevice() override;

    std::uint32_t Open(std::uint32_t txQueueSize, std::uint32_t rxQueueSize) override;
    void Close(bool force) override;
    bool IsPresent() override;
    std::uint32_t Connect(std::uint32_t kind, std::uint32_t protocolId, std::uint32_t txQueueSize,
                          std::uint32_t rxQueueSize, std::uint32_t flags, std::uint32_t* channelId) override;
    std::uint32_t WriteRaw(const CLinkFrame& frame) override;

    // How many further ports the connect sequence may try.
    void SetPortSearchCount(std::uint32_t count) { m_nSearchCount = count; }
    std::uint32_t GetPortKind() const { return m_nPortKind; }
    const std::string& PortName() const { return m_strPortName; }
    std::uint32_t LinkBaudRate() const { return m_nBaud; }
    std::uint32_t ReplyTimeout() const { return m_nReplyTimeout; }
    std::uint32_t WriteStallTimeout() const { return m_nWriteStall; }
    // Frames the parser dropped (bad checksum, oversize).
    std::uint32_t DroppedFrames() const { return m_Parser.DroppedFrames(); }

protected:
    std::uint32_t OnConnect(CConnectRequest& request) override;
    std::uint32_t Transact(const CLinkFrame& frame, CLinkFrame* reply, CRequest* request, bool wait) override;
    std::uint32_t ReadFrame(CLinkFrame* frame, platform::CEvent* stopEvent) override;

    void LoadPortSettings();
    void SavePortSettings();
    bool OpenPort(const std::string& name);
    bool ConfigureComPort(std::uint32_t baud);

private:
    // Writes the whole frame under the write lock; 0 or ERR_DEVICE_NOT_CONNECTED.
    std::uint32_t WriteBytes(const std::uint8_t* bytes, std::size_t size);
    std::uint32_t RecoverLineError(platform::CEvent* stopEvent);

    platform::CSerialPort m_Port;
    std::uint32_t m_nPortKind = kPortNone;
    EventPtr m_pPortReady;  // auto-reset: the receiver starts its parser afresh
    std::string m_strPortName;
    std::string m_strUsbPath;
    std::uint32_t m_nBaud = 57600;
    std::atomic<std::uint32_t> m_nReplyTimeout{177};
    std::atomic<std::uint32_t> m_nWriteStall{100};
    std::uint32_t m_nReadChunk = 64;
    std::uint32_t m_nSearchCount = 0;
    CLock m_WriteLock;
    CLinkFrameParser m_Parser;
    std::uint8_t m_ReadBuffer[64] = {};
};

#endif  // QUENTA_PASSTHRU_BOX_LINK_DEVICE_H
