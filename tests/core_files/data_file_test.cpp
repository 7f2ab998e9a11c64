// The data-file header and payload against hand-written files.
#include "core/files/data_file.h"

#include <gtest/gtest.h>

#include "core/items/sample_buffer.h"
#include "files_test_support.h"
#include "platform/archive.h"

namespace {

using platform::ArchiveError;
using platform::CArchiveReader;
using platform::CArchiveWriter;

TEST(DataFileHeader, Version2GoldenReads) {
    const std::vector<std::uint8_t> bytes = DataFileFixture("header_v2.hex");
    CArchiveReader ar(bytes);
    DATA_FILE_HEADER h;
    ReadDataFileHeader(ar, h);
    EXPECT_EQ(h.nVersion, 2u);
    EXPECT_EQ(h.nFormId, 0x20001u);
    EXPECT_EQ(h.nEcuLinkId, 0x320001u);
    EXPECT_EQ(IdentText(h.Ident1), "40571-22KA");
    EXPECT_EQ(IdentText(h.Ident2), "22611AB123");
    EXPECT_EQ(h.nEcuAddress, 0x12);
    EXPECT_TRUE(h.bHasFrameNumber);
    EXPECT_EQ(h.strFrameNumber, "JF1GD");
    EXPECT_EQ(h.strComment, "road test");

    // The same reader goes on from the header to the payload. A header read one byte too short or
    // too long would shift all the values below, and AtEnd() shows that nothing is left over.
    CSampleBuffer buffer;
    buffer.Load(ar, "/data/run.pds");
    EXPECT_TRUE(ar.AtEnd());
    EXPECT_EQ(buffer.GetChannelCount(), 2u);
    EXPECT_EQ(buffer.GetRetained(), 3u);
    EXPECT_EQ(buffer.m_nTriggerType, 3u);
    EXPECT_EQ(buffer.m_nSamplesSinceTrigger, 2u);
    EXPECT_EQ(buffer.m_nRecorderSetting, 7u);
    // This is a sample index: the second of the three samples carries the mark.
    EXPECT_EQ(buffer.FindFirstMarked(), 1);
    const SAMPLE_INFO* marked = buffer.GetSample(1);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->nTime, 100u);
    EXPECT_EQ(marked->wDtc[0], 0x0105);
    EXPECT_EQ(marked->bStatus[0], 0x60);
    std::uint32_t value = 0;
    // GetValue() returns 0 for success and passes the value through the pointer, so the status is
    // checked before the value is used.
    ASSERT_EQ(buffer.GetValue(2, 0x100002, &value), 0);
    EXPECT_EQ(value, 0xFFFEu);
}

TEST(DataFileHeader, Version1HasNoFrameNumber) {
    const std::vector<std::uint8_t> bytes = DataFileFixture("header_v1.hex");
    CArchiveReader ar(bytes);
    DATA_FILE_HEADER h;
    // Filled beforehand to show that reading a version 1 header clears the field, so a header
    // object used again does not keep an older file's number.
    h.strFrameNumber = "untouched";
    ReadDataFileHeader(ar, h);
    EXPECT_EQ(h.nVersion, 1u);
    EXPECT_FALSE(h.bHasFrameNumber);
    EXPECT_TRUE(h.strFrameNumber.empty());
    EXPECT_EQ(h.strComment, "old");
    CSampleBuffer buffer;
    // In version 1 the comment follows the fixed fields directly. Loading the payload confirms
    // that no frame number was read in between.
    buffer.Load(ar, "x");
    EXPECT_EQ(buffer.GetRetained(), 3u);
}

TEST(DataFileHeader, NewerVersionRefusedWithBadSchema) {
    const std::vector<std::uint8_t> bytes = ReadHexFixture("header_v4.hex");
    CArchiveReader ar(bytes);
    DATA_FILE_HEADER h;
    h.strComment = "kept";
    // Written as try and catch because the kind matters: a newer version must be distinguishable
    // from a damaged file, as the two get different messages.
    try {
        ReadDataFileHeader(ar, h);
        FAIL() << "a version 4 header was read";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.kind(), ArchiveError::kBadSchema);
    }
    // The version is checked before this field is filled, so a refused header leaves the caller's
    // comment alone.
    EXPECT_EQ(h.strComment, "kept");
}

TEST(DataFileHeader, WrittenFileEqualsTheGoldenBytes) {
    const std::vector<std::uint8_t> golden = DataFileFixture("header_v2.hex");
    CArchiveReader ar(golden);
    DATA_FILE_HEADER h;
    ReadDataFileHeader(ar, h);
    CSampleBuffer buffer;
    buffer.Load(ar, "x");

    CArchiveWriter out;
    WriteDataFileHeader(out, h);
    buffer.Save(out);
    // Comparing whole files also catches a change that reader and writer make in the same way,
    // which a plain round trip would miss.
    EXPECT_EQ(out.Data(), golden);
}

TEST(DataFileHeader, WriterClearsTopFormIdBitsAndUpgradesVersion1) {
    const std::vector<std::uint8_t> v1 = ReadHexFixture("header_v1.hex");
    CArchiveReader ar(v1);
    DATA_FILE_HEADER h;
    ReadDataFileHeader(ar, h);
    // Screens use ids with the top bit set; the file must hold 0x20001 all the same.
    h.nFormId |= 0x80000000u;
    CArchiveWriter out;
    WriteDataFileHeader(out, h);
    CArchiveReader back(out.Data());
    DATA_FILE_HEADER r;
    ReadDataFileHeader(back, r);
    // The writer chooses the version itself: a header read as version 1 is written as version 2,
    // even though its frame number is empty.
    EXPECT_EQ(r.nVersion, 2u);
    EXPECT_EQ(r.nFormId, 0x20001u);
    EXPECT_EQ(r.strComment, "old");
    EXPECT_TRUE(back.AtEnd());
}

// A header with the vehicle's identification is version 3 and reads back whole; without it the
// writer keeps version 2, which older programs read.
TEST(DataFileHeader, VehicleInformationMakesVersion3AndReadsBack) {
    const std::vector<std::uint8_t> golden = DataFileFixture("header_v2.hex");
    CArchiveReader ar(golden);
    DATA_FILE_HEADER h;
    ReadDataFileHeader(ar, h);
    EXPECT_TRUE(h.strVehicleInfo.empty());
    h.strVehicleInfo = "VIN: WKTDEM0ENG1N00042\nCVN: 12: 5EC0A1F3\n";
    CArchiveWriter out;
    WriteDataFileHeader(out, h);
    // A marker right after the header. Reading it back unchanged shows that the identification
    // ends exactly where the payload starts.
    out.WriteU32(0xC0FFEE);  // the screen's payload follows
    CArchiveReader back(out.Data());
    DATA_FILE_HEADER r;
    ReadDataFileHeader(back, r);
    EXPECT_EQ(r.nVersion, 3u);
    EXPECT_EQ(r.strComment, h.strComment);
    EXPECT_EQ(r.strFrameNumber, h.strFrameNumber);
    EXPECT_EQ(r.strVehicleInfo, h.strVehicleInfo);
    EXPECT_EQ(back.ReadU32(), 0xC0FFEEu);
    EXPECT_TRUE(back.AtEnd());

    // The version follows from the content at the time of writing, so clearing the text brings
    // version 2 back.
    h.strVehicleInfo.clear();
    CArchiveWriter plain;
    WriteDataFileHeader(plain, h);
    ASSERT_GE(plain.Data().size(), 4u);
    // The version is the first field, low byte first, so byte 0 is enough to tell 2 from 3.
    EXPECT_EQ(plain.Data()[0], 2u);
}

TEST(DataFileHeader, LongTextsUseTheWideLengthForms) {
    std::vector<std::uint8_t> golden = ReadHexFixture("long_comment_header.hex");
    // 300 characters do not fit a one-byte length, so a wider form is needed. The fixture ends
    // with that length and the text is added here.
    const std::string comment(300, 'c');
    golden.insert(golden.end(), comment.begin(), comment.end());

    CArchiveReader ar(golden);
    DATA_FILE_HEADER h;
    ReadDataFileHeader(ar, h);
    EXPECT_EQ(h.strComment, comment);
    EXPECT_TRUE(ar.AtEnd());
    CArchiveWriter out;
    WriteDataFileHeader(out, h);
    EXPECT_EQ(out.Data(), golden);
}

// Every cut of a valid file, and counts that claim more than the file holds,
// are refused with an archive error rather than read past the end.
TEST(DataFileHeader, TruncatedFilesRefusedAtEveryLength) {
    const std::vector<std::uint8_t> bytes = DataFileFixture("header_v2.hex");
    // Header and payload are read inside one check, because a cut at 61 or later leaves the header
    // whole and the error must then come from the buffer.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CArchiveReader ar(cut);
        EXPECT_THROW(
            {
                DATA_FILE_HEADER h;
                ReadDataFileHeader(ar, h);
                CSampleBuffer buffer;
                buffer.Load(ar, "x");
            },
            ArchiveError)
            << "length " << n;
    }
}

TEST(DataFileHeader, OversizedLengthsRefused) {
    struct Case {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> patch;
    };
    // Offsets inside header_v2.hex + payload: 45 frame-number length, 51 comment length.
    const Case cases[] = {
        {"frame number length beyond the file", 45, {0xFE}},
        {"comment length in the u32 form", 51, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"sample count beyond the file", 61 + 24, {0xFF, 0xFF, 0xFF, 0x00}},
        {"channel count beyond the file", 61 + 20, {0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one patch does not hide behind an earlier one.
        std::vector<std::uint8_t> bytes = DataFileFixture("header_v2.hex");
        // std::copy does not check its target, so the patch must fit before it is applied.
        ASSERT_LE(c.offset + c.patch.size(), bytes.size());
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        CArchiveReader ar(bytes);
        EXPECT_THROW(
            {
                DATA_FILE_HEADER h;
                ReadDataFileHeader(ar, h);
                CSampleBuffer buffer;
                buffer.Load(ar, "x");
            },
            ArchiveError)
            << c.what;
    }
}

}  // namespace
