// Shared pieces of the communication tests: a temporary settings store with
// the fake library registered, and a reply queue standing in for the manager.
#ifndef QUENTA_TESTS_SUPPORT_COMM_HARNESS_H
#define QUENTA_TESTS_SUPPORT_COMM_HARNESS_H

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/comm/pass_thru_thread.h"
#include "platform/settings_store.h"
#include "tests/support/j2534_fake/j2534_fake_driver.h"
#include "tests/support/test_folder.h"

struct Reply {
    std::uint32_t Message;
    void* Request;
    std::uint32_t Result;
    std::thread::id Thread;
};

// What the program does with CallAfter: the replies land in a queue the test drains.
class ReplyQueue {
public:
    void Push(std::uint32_t message, void* request, std::uint32_t result) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Replies.push_back(Reply{message, request, result, std::this_thread::get_id()});
        }
        m_Changed.notify_all();
    }
    // Waits for the next reply; false after the time-out.
    bool Pop(Reply& reply, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Changed.wait_for(lock, timeout, [this] { return !m_Replies.empty(); })) return false;
        reply = m_Replies.front();
        m_Replies.pop_front();
        return true;
    }
    std::size_t Size() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Replies.size();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<Reply> m_Replies;
};

// A settings folder of its own, removed afterwards.
class TempStore {
public:
    TempStore() : m_Store(std::make_unique<platform::CSettingsStore>(m_Folder.Path())) {}
    platform::CSettingsStore& Store() { return *m_Store; }

private:
    TestFolder m_Folder;
    std::unique_ptr<platform::CSettingsStore> m_Store;
};

// A started communication thread with the fake library opened; replies go to `replies`.
class ThreadHarness {
public:
    explicit ThreadHarness(std::chrono::milliseconds deadline = std::chrono::milliseconds(300),
                           const std::string& library = CJ2534FakeDriver::LibraryPath())
        : fake(library) {
        keys = CJ2534FakeDriver::Register(temp.Store(), library);
        thread = std::make_unique<CPassThruThread>(
            [this](std::uint32_t message, void* request, std::uint32_t result) {
                replies.Push(message, request, result);
            });
        thread->Library().SetMachineStore(&temp.Store());
        thread->SetAnswerDeadline(deadline);
        started = thread->Start();
        open.VendorKey = keys.first;
        open.DeviceKey = keys.second;
        opened = Run(WM_PT_OPEN, &open) == 0;
        fake.Reset();
    }

    // The library registered again with another ProtocolsSupported and opened anew.
    bool RegisterProtocols(const std::string& protocols) {
        keys = CJ2534FakeDriver::Register(temp.Store(), CJ2534FakeDriver::LibraryPath(), "FakeVendor",
                                          "FakeBox", protocols);
        opened = Run(WM_PT_OPEN, &open) == 0;
        fake.Reset();
        return opened;
    }

    // Posts one request and waits for its reply, which must answer it; returns the result.
    std::uint32_t Run(std::uint32_t message, void* request) {
        if (!thread->Post(message, request)) return 0xDEADBEEF;
        Reply reply{};
        if (!replies.Pop(reply)) return 0xDEADBEEE;
        if (reply.Message != WM_PT_DONE + (message - WM_PT_OPEN) || reply.Request != request)
            return 0xDEADBEED;
        return reply.Result;
    }

    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const std::string& line : fake.Log())
            if (line.rfind("PassThruWriteMsgs", 0) == 0) writes.push_back(line);
        return writes;
    }

    TempStore temp;
    CJ2534FakeDriver fake;
    ReplyQueue replies;
    std::pair<std::string, std::string> keys;
    std::unique_ptr<CPassThruThread> thread;
    PT_OPEN open;
    bool started = false;
    bool opened = false;
};

#endif  // QUENTA_TESTS_SUPPORT_COMM_HARNESS_H
