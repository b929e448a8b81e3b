/*
 * Tests CTextureArchive against RIFF files written into a temporary directory. In these files a
 * root chunk holds a version chunk, ID chunks opening entries, FACE chunks holding
 * TextureCompression fields, FLDR chunks naming the folder filled by the LIST that follows, and
 * CONT text. The fixture writes one archive mixing duplicate folder names, a list without a
 * folder, a face before any entry and faces of four codecs. The tests check the resulting folder
 * tree, on-demand decoding and caching of faces, reopenings that fail, and how damaged input is
 * capped or refused.
 */
#include "image/texture_archive.h"
#include "image/texture_compression.h"
#include "io/riff_chunk.h"
#include "platform/message_box.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Fills runs of 97 bytes with values stepping through 0, 50, 100, 150, 200; seed shifts the
// pattern so the four images differ.
CImage sample(unsigned int side, unsigned char channels, unsigned char seed) {
    CImage image(side, side, channels, CImage::Color);
    for (unsigned int i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>((i / 97 + seed) % 5 * 50);
    return image;
}

Bytes field(const CImage& image, TextureCompression::Codec codec) {
    CArray<unsigned char> out;
    TextureCompression::compress(image, out, codec);
    return Bytes(out.data, out.data + out.length());
}

Bytes text(const std::string& value) {
    return Bytes(value.begin(), value.end());
}

// Little-endian, so 259 becomes {3, 1, 0, 0}.
Bytes version(std::uint32_t value) {
    return Bytes{static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                 static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

CRiffChunk* add(CRiffChunk* parent, const char* id, const Bytes& data) {
    // Empty data is passed as a null pointer with length 0.
    return parent->appendBlock(id, data.empty() ? nullptr : data.data(), unsigned(data.size()));
}

CRiffChunk* addList(CRiffChunk* parent) {
    return parent->appendBlock("LIST", nullptr, 0);
}

std::vector<std::string> names(const CNamed<CVector<STAentry>>& entries) {
    std::vector<std::string> result;
    for (unsigned int i = 0; i < entries.count(); ++i)
        result.push_back(entries[i]->name.c_str());
    return result;
}

std::vector<std::string> messages() {
    std::vector<std::string> texts;
    for (const auto& message : Platform::capturedMessages())
        texts.push_back(message.text);
    Platform::clearCapturedMessages();
    return texts;
}

class TextureArchive : public TempDirTest {
protected:
    const CImage raw = sample(4, 3, 1);
    const CImage bzip = sample(64, 4, 2);
    // mapped is 64 pixels square, the smallest side the colour-map codec accepts.
    const CImage mapped = sample(64, 3, 3);
    const CImage png = sample(8, 3, 4);

    // The archive of most tests: folder "a" named twice, entries b, a, c at
    // the top, a list without folder, and a face before any entry.
    void writeArchive(const char* name) {
        CRiffChunk root;
        root.setID("RIFF");
        add(&root, "VERS", version(259));
        // A face before any ID chunk; the checks below find it attached to no entry.
        add(&root, "FACE", field(raw, TextureCompression::CodecRaw));
        add(&root, "INFO", text("from info"));
        add(&root, "FLDR", text("a"));
        CRiffChunk* first = addList(&root);
        add(first, "ID  ", text("x"));
        add(first, "FACE", field(raw, TextureCompression::CodecRaw));
        // After trimming, " a\t" names the same folder "a", so both lists end up in one folder.
        add(&root, "FLDR", text(" a\t"));
        CRiffChunk* second = addList(&root);
        add(second, "ID  ", text("y"));
        add(second, "FACE", field(raw, TextureCompression::CodecRaw));
        add(second, "FACE", field(bzip, TextureCompression::CodecBZ2));
        add(second, "FACE", field(png, TextureCompression::CodecPNG));
        add(&root, "CONT", text("  Archive text\r\n"));
        // This list has no FLDR before it, and its entry "hidden" appears nowhere in the tree.
        CRiffChunk* loose = addList(&root);
        add(loose, "ID  ", text("hidden"));
        add(&root, "ID  ", text("b"));
        add(&root, "ID  ", text("a"));
        add(&root, "ID  ", text("c"));
        // This face belongs to c, the last entry opened.
        add(&root, "FACE", field(mapped, TextureCompression::CodecColorMap));
        ASSERT_TRUE(root.saveToFile(name));
    }

    static void expectSame(const CImage* restored, const CImage& image) {
        // An ASSERT here leaves only this helper, not the calling test.
        ASSERT_NE(restored, nullptr);
        ASSERT_EQ(restored->size(), image.size());
        EXPECT_EQ(0, std::memcmp(restored->getData(), image.getData(), image.size()));
    }
};

TEST_F(TextureArchive, ReadsFoldersEntriesAndInformation) {
    writeArchive("textures.riff");
    CTextureArchive archive;
    EXPECT_EQ(archive.errorStr(), "undefined archive-error");
    EXPECT_TRUE(archive.open("textures.riff"));
    // Even after a successful open, errorStr() is expected to hold this text.
    EXPECT_EQ(archive.errorStr(), "ARCHIVE_ERROR_UNABLE_TO_REOPEN");
    // info is the CONT text with its surrounding spaces and line end removed; the INFO chunk's
    // text is not what ends up here.
    EXPECT_EQ(archive.info, "Archive text");

    // Entries come out sorted by name, although they were written as b, a, c.
    EXPECT_EQ(names(archive.root.entries), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(archive.root.count(), 1u);
    const CArchiveFolder<STAentry>* folder = archive.root[0];
    EXPECT_EQ(folder->name, "a");
    EXPECT_EQ(folder->count(), 0u);
    EXPECT_EQ(names(folder->entries), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(folder->entries[0]->faceCount, 1);
    EXPECT_EQ(folder->entries[1]->faceCount, 3);
    EXPECT_EQ(archive.root.entries[0]->faceCount, 0);

    // The current entry is the last one named: c with its colour-map face.
    EXPECT_EQ(archive.getFaces(), 1);
    const STAface& face = archive.current->faces[0];
    EXPECT_EQ(face.width, 64u);
    EXPECT_EQ(face.height, 64u);
    EXPECT_EQ(face.channels, 3);
    // Codec 1 is the colour map.
    EXPECT_EQ(face.codec, 1);
}

TEST_F(TextureArchive, DecodesFacesOnDemandAndKeepsThem) {
    writeArchive("textures.riff");
    CTextureArchive archive("textures.riff");
    // The first call decodes the face; the second must return the same kept image.
    const CImage* first = archive.getData(0);
    expectSame(first, mapped);
    EXPECT_EQ(archive.getData(0), first);
    // An index equal to the face count is out of range.
    EXPECT_EQ(archive.getData(archive.getFaces()), nullptr);

    archive.current = archive.root[0]->entries[1];
    const CImage* images[3] = {};
    Platform::clearCapturedMessages();
    // getAll counts every face, including the PNG face it leaves undecoded.
    EXPECT_EQ(archive.getAll(images), 3);
    expectSame(images[0], raw);
    expectSame(images[1], bzip);
    // PNG faces are left to the texture field decoder.
    EXPECT_EQ(images[2], nullptr);
    EXPECT_EQ(messages(), std::vector<std::string>{"TextureArchive: unexpected codec: 3"});
    CArray<unsigned char> stored;
    // getRaw returns the stored field bytes, which TextureCompression decodes by itself.
    ASSERT_TRUE(archive.getRaw(archive.current->faces[2], stored));
    std::unique_ptr<CImage> decoded(TextureCompression::decompress(stored));
    expectSame(decoded.get(), png);
}

TEST_F(TextureArchive, FailedOpensKeepTheTree) {
    writeArchive("textures.riff");
    struct Case {
        const char* name;
        Bytes versionData; // empty: no version chunk
        const char* error;
    };
    const Case cases[] = {
        {"missing file", {}, "ARCHIVE_ERROR_FILE_NOT_FOUND"},
        {"other version", version(260), "ARCHIVE_ERROR_VERSION_MISMATCH"},
        {"short version", Bytes{3, 1}, "ARCHIVE_ERROR_VERSION_MISMATCH"},
        {"no version", {}, "ARCHIVE_ERROR_VERSION_MISMATCH"},
    };
    // Opened once successfully; every failing open below must leave this tree and file in place.
    CTextureArchive archive("textures.riff");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) == "missing file" ? "absent.riff" : "bad.riff";
        if (file == "bad.riff") {
            CRiffChunk root;
            root.setID("RIFF");
            if (!c.versionData.empty())
                add(&root, "VERS", c.versionData);
            add(&root, "ID  ", text("other"));
            ASSERT_TRUE(root.saveToFile(file.c_str()));
        }
        EXPECT_FALSE(archive.open(file.c_str()));
        EXPECT_EQ(archive.errorStr(), c.error);
        EXPECT_EQ(names(archive.root.entries), (std::vector<std::string>{"a", "b", "c"}));
        expectSame(archive.getData(0), mapped); // the open file stays usable
    }
}

TEST_F(TextureArchive, DamagedArchivesStayWithinTheirLimits) {
    CRiffChunk root;
    root.setID("RIFF");
    add(&root, "VERS", version(259));
    add(&root, "ID  ", text("many"));
    const Bytes face = field(raw, TextureCompression::CodecRaw);
    // 260 faces, more than the 255 that the entry keeps.
    for (int i = 0; i < 260; ++i)
        add(&root, "FACE", face);
    add(&root, "ID  ", text("damaged"));
    add(&root, "FACE", Bytes{1, 2, 3, 4});                   // no room for a header
    add(&root, "FACE", Bytes(face.begin(), face.end() - 1)); // one pixel byte short
    Bytes huge = face;
    // Exponent 15 on both sides claims 32768 × 32768.
    huge[4] = huge[5] = 15; // 32768 x 32768 claimed by a tiny face
    add(&root, "FACE", huge);
    Bytes badMap = field(mapped, TextureCompression::CodecColorMap);
    badMap[4] = 7; // a non-square colour-map face
    add(&root, "FACE", badMap);
    CRiffChunk* list = &root;
    // 300 nested FLDR and LIST levels; the reader keeps more than 200 of them and at most 256.
    for (int depth = 0; depth < 300; ++depth) {
        add(list, "FLDR", text("deep"));
        list = addList(list);
    }
    add(list, "ID  ", text("bottom"));
    ASSERT_TRUE(root.saveToFile("damaged.riff"));

    CTextureArchive archive;
    ASSERT_TRUE(archive.open("damaged.riff"));
    // "damaged" sorts before "many".
    EXPECT_EQ(archive.root.entries[0]->name, "damaged");
    // The four-byte face is dropped; the other three faces are kept.
    EXPECT_EQ(archive.root.entries[0]->faceCount, 3);
    EXPECT_EQ(archive.root.entries[1]->faceCount, 255);
    unsigned int depth = 0;
    for (const CArchiveFolder<STAentry>* folder = &archive.root; folder->count(); folder = (*folder)[0])
        ++depth;
    EXPECT_LE(depth, 256u); // the last folder is named, its content skipped
    EXPECT_GT(depth, 200u);

    // Face indexes 0, 1 and 2 are the short face, the oversized face and the non-square colour-map
    // face.
    archive.current = archive.root.entries[0];
    Platform::clearCapturedMessages();
    EXPECT_EQ(archive.getData(0), nullptr);
    EXPECT_EQ(archive.getData(1), nullptr);
    // Each of the first two failures posts exactly one message.
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_EQ(archive.getData(2), nullptr); // the non-square colour-map face
    EXPECT_FALSE(messages().empty());
}

TEST_F(TextureArchive, FacesNotDecodedWholeAreNeitherReturnedNorKept) {
    Bytes nonSquare = field(mapped, TextureCompression::CodecColorMap);
    nonSquare[4] = 7;
    Bytes cut = field(mapped, TextureCompression::CodecColorMap);
    cut.resize(cut.size() - 2);
    CRiffChunk root;
    root.setID("RIFF");
    add(&root, "VERS", version(259));
    add(&root, "ID  ", text("faces"));
    // 16384 x 16384 x 2 bytes, twice the size limit, in a uniform colour map.
    add(&root, "FACE", Bytes{0, 0, 0, 0, 14, 14, 2, 1, 1, 0, 0, 0, 9, 9, 0x10});
    add(&root, "FACE", nonSquare);
    add(&root, "FACE", cut);
    add(&root, "FACE", Bytes{0, 0, 0, 0, 1, 1, 0, 0}); // a raw 2 x 2 face without channels
    ASSERT_TRUE(root.saveToFile("faces.riff"));

    CTextureArchive archive("faces.riff");
    ASSERT_EQ(archive.getFaces(), 4);
    for (unsigned char index = 0; index < 4; ++index)
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(testing::Message() << "face " << int(index) << ", attempt " << attempt);
            Platform::clearCapturedMessages();
            EXPECT_EQ(archive.getData(index), nullptr);
            EXPECT_EQ(archive.current->faces[index].image, nullptr);
            const std::vector<std::string> shown = messages();
            EXPECT_FALSE(shown.empty());
            if (index == 0) {
                EXPECT_EQ(shown, std::vector<std::string>{"TextureArchive: Image too large (16384x16384)"});
            }
        }
}

} // namespace
