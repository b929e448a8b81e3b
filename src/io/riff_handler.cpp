/*
 * Walks and edits a RIFF-style tree of chunks held in the CRandomAccessFile base, through a cursor
 * (current) and a stack of the containers entered. reset reads the top header, splits off a form
 * type when one is found, and enters the top chunk. enter, dropBack, first, step and select move
 * the cursor, and the find calls restore it through the mark ring when they miss. Between
 * openStream and closeStream the cursor is frozen, and enter, dropBack, first, get and close
 * throw. Edits insert or erase whole padded blocks, then rewrite every container header on the
 * stack through maintainHeaders.
 */
#include "io/riff_handler.h"

#include "container/exception.h"
#include "io/riff_format.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr const char* Source = "include/io/riff_handler";
// Largest size a 32-bit header field can record; containerEditable bounds both the whole file and
// each container size by it.
constexpr std::uint64_t MaxSize = 0xFFFFFFFFu;

// Throws through guardedThrow with the given location; it is used for calls made in the wrong
// order, such as moving the cursor while a stream is open.
[[noreturn]] void misuse(const char* function, unsigned line, const char* message) {
    guardedThrow(TCodeLocation(Source, function, line), message);
}

} // namespace

// Starts with depth 0 and no valid cursor, so movement calls fail until open, reopen, assign or
// create has run reset.
CRiffFile::CRiffFile()
    : marks{}, markValid{}, markCount(0), containers{}, depth(0), current{}, currentValid(false), idText{},
      streaming(false), streamPos(0), formType(0) {}

CRiffFile::CRiffFile(const char* fileName) : CRiffFile() {
    open(fileName);
}

CRiffFile::~CRiffFile() {
    // A destructor must not throw: an open stream simply ends here.
    streaming = false;
    CRandomAccessFile::close();
}

// When reset fails, the file is closed again, so the object is not left active with a tree it
// could not parse.
bool CRiffFile::open(const char* fileName) {
    close();
    if (!CRandomAccessFile::open(fileName, DirectAccess))
        return false;
    if (reset())
        return true;
    CRandomAccessFile::close();
    return false;
}

bool CRiffFile::reopen() {
    close();
    if (!CRandomAccessFile::reopen(DirectAccess))
        return false;
    if (reset())
        return true;
    CRandomAccessFile::close();
    return false;
}

// Unlike open and reopen, a failed reset here leaves the assigned buffer in place.
bool CRiffFile::assign(unsigned char* buffer, std::uint32_t bufferLength) {
    close();
    CRandomAccessFile::assign(buffer, bufferLength);
    return reset();
}

// Throws while a stream is open, so closeStream must come first.
void CRiffFile::close() {
    if (streaming)
        misuse("close", 162, "closing in stream");
    CRandomAccessFile::close();
}

// End of a chunk's data, clipped to the file size, so a header that claims more than the file
// holds cannot lead a read past the end. Example: offset 12 and size 100 in a 60-byte file give
// 60.
std::uint64_t CRiffFile::dataEnd(const SRiffChunk& chunk) const {
    return std::min<std::uint64_t>(std::uint64_t(chunk.offset) + chunk.size, size());
}

// Reads the header at position; it and the chunk's data must lie before end.
bool CRiffFile::readHeader(std::uint64_t position, std::uint64_t end, SRiffChunk& chunk) {
    unsigned char head[8];
    if (position + 8 > end || !extract(static_cast<std::uint32_t>(position), head, 8))
        return false;
    std::uint32_t chunkSize = Riff::readLittleEndian(head + 4);
    // The declared data must fit before end as well as the header; a chunk that runs past its
    // container is treated as absent, not clipped.
    if (position + 8 + chunkSize > end)
        return false;
    std::memcpy(&chunk.id, head, 4);
    chunk.size = chunkSize;
    // The offset points at the data, 8 bytes after the header. Index 0 suits the first child, and
    // step overwrites it for later ones.
    chunk.offset = static_cast<std::uint32_t>(position + 8);
    chunk.index = 0;
    return true;
}

// Clears the cursor, the stack and the marks, then reads the file's first header as the root. With
// a RIFF id and at least 8 data bytes, the first four data bytes become the form type when the
// four after them look like a chunk id. The root then skips them: size 100 at offset 8 becomes
// size 96 at offset 12. Otherwise the form type is the RIFF id itself, or 0 for any other root id.
bool CRiffFile::reset() {
    streaming = false;
    currentValid = false;
    depth = 0;
    markCount = 0;
    if (!isActive())
        return false;
    unsigned char head[8];
    if (!extract(0, head, 8))
        return false;
    std::memcpy(&current.id, head, 4);
    current.size = Riff::readLittleEndian(head + 4);
    current.offset = 8;
    current.index = 0;
    formType = 0;
    if (current.id == Riff::RIFF && current.size >= 8) {
        unsigned char probe[8];
        if (extract(8, probe, 8) && Riff::looksLikeChunkId(probe + 4)) {
            std::memcpy(&formType, probe, 4);
            current.size -= 4;
            current.offset = 12;
        } else {
            formType = Riff::RIFF;
        }
    }
    currentValid = true;
    // Pushes the root, so depth is 1 after a successful reset and the cursor sits on the root's
    // first child.
    return enter();
}

// Cursor for a container with no readable child, placed at the container's data start. With
// currentValid false, step fails, get returns 0, and dropBlock and resizeBlock refuse.
void CRiffFile::enterEmpty() {
    current.id = 0;
    current.size = 0;
    current.offset = container().offset;
    current.index = 0;
    currentValid = false;
}

// Pushes the cursor chunk as the new container and moves to its first child. Below the root only
// LIST and RIFF chunks can be entered; at depth 0 any chunk can, which is how reset enters the
// root. An empty or unreadable child list still succeeds, with an invalid cursor. The call fails
// once StackSize containers are held.
bool CRiffFile::enter() {
    if (streaming)
        misuse("enter", 312, "trying to enter while streaming");
    if (depth > 0 && (!currentValid || (current.id != Riff::LIST && current.id != Riff::RIFF)))
        return false;
    if (depth >= StackSize)
        return false;
    containers[depth++] = current;
    SRiffChunk child;
    if (readHeader(current.offset, dataEnd(current), child)) {
        current = child;
        currentValid = true;
    } else {
        enterEmpty();
    }
    return true;
}

// Pops the stack and makes that container the cursor again. The root is never popped, so depth
// stays at least 1.
bool CRiffFile::dropBack() {
    if (streaming)
        misuse("dropBack", 324, "trying to drop back while streaming");
    if (depth <= 1)
        return false;
    current = containers[--depth];
    currentValid = true;
    return true;
}

// Moves to the container's first child. When the container is empty or its first header does not
// fit, the call fails and the cursor stays where it was.
bool CRiffFile::first() {
    if (streaming)
        misuse("first", 300, "seeking first while streaming");
    if (!isActive() || depth == 0 || container().size == 0)
        return false;
    SRiffChunk chunk;
    if (!readHeader(container().offset, dataEnd(container()), chunk))
        return false;
    current = chunk;
    currentValid = true;
    return true;
}

// The next sibling; the header position always moves forward, so no chain
// of sizes can make a walk loop.
bool CRiffFile::step() {
    if (!currentValid || depth == 0)
        return false;
    SRiffChunk chunk;
    // The next header follows this chunk's padded data. A header that does not fit in the
    // container ends the walk and leaves the cursor unchanged.
    if (!readHeader(std::uint64_t(current.offset) + Riff::padded(current.size), dataEnd(container()), chunk))
        return false;
    // An index that is not counted stays so: it must not wrap to 0.
    chunk.index = current.index == Uncounted ? Uncounted : current.index + 1;
    current = chunk;
    return true;
}

bool CRiffFile::next() {
    return step();
}

// Walks forward from the cursor when its index is counted and not past the target; otherwise it
// restarts at first. Example: from index 2, select(5) steps three times, while select(1) restarts
// at 0 and steps once. On a miss, the cursor stays on the last chunk reached.
bool CRiffFile::select(unsigned int index) {
    if (!currentValid || current.index == Uncounted || index < current.index)
        first();
    while (currentValid && current.index != index)
        if (!step())
            break;
    return currentValid && current.index == index;
}

// Scans the children from the first. A hit drops the mark; a miss recalls it, so the cursor
// returns to where it was.
bool CRiffFile::findFirst(unsigned int id) {
    mark();
    if (first()) {
        do {
            if (current.id == id) {
                forget();
                return true;
            }
        } while (step());
    }
    recall();
    return false;
}

bool CRiffFile::findFirst(const char* id) {
    return findFirst(Riff::idOf(id));
}

// Only siblings after the cursor are tested, never the cursor chunk itself.
bool CRiffFile::findNext(unsigned int id) {
    mark();
    while (step()) {
        if (current.id == id) {
            forget();
            return true;
        }
    }
    recall();
    return false;
}

bool CRiffFile::findNext(const char* id) {
    return findNext(Riff::idOf(id));
}

// Saves the cursor and its validity in a ring of StackSize slots. More than StackSize pending
// marks overwrite the oldest ones, and each mark must be paired with a recall or a forget.
void CRiffFile::mark() {
    marks[markCount % StackSize] = current;
    markValid[markCount % StackSize] = currentValid;
    ++markCount;
}

void CRiffFile::recall() {
    if (!markCount)
        return;
    --markCount;
    current = marks[markCount % StackSize];
    currentValid = markValid[markCount % StackSize];
}

// Drops the newest mark without moving the cursor.
void CRiffFile::forget() {
    if (markCount)
        --markCount;
}

const char* CRiffFile::getID() {
    Riff::idText(current.id, idText);
    return idText;
}

// Id of the root container, or of id 0 while nothing is entered.
const char* CRiffFile::mainID() {
    Riff::idText(depth ? containers[0].id : 0, idText);
    return idText;
}

// The form type split off by reset: RIFF when no form type was found, and 0 when the root is not
// RIFF.
const char* CRiffFile::subID() {
    Riff::idText(formType, idText);
    return idText;
}

bool CRiffFile::isID(const char* id) const {
    return isID(Riff::idOf(id));
}

// False for n 0, so there is no division by zero, and false for an empty chunk.
bool CRiffFile::multipleOf(unsigned int n) const {
    return n && current.size && current.size % n == 0;
}

// An empty chunk succeeds without touching dst, which may then be null; appendBlocks relies on
// this for empty chunks.
bool CRiffFile::readWhole(const SRiffChunk& chunk, unsigned char* dst) {
    return chunk.size == 0 || extract(chunk.offset, dst, chunk.size);
}

std::uint32_t CRiffFile::get(void* dst) {
    if (streaming)
        misuse("get", 335, "get does not work during streaming-operation");
    if (!currentValid || !readWhole(current, static_cast<unsigned char*>(dst)))
        return 0;
    return current.size;
}

// Copies at most max bytes but returns the chunk's full size, so a caller can tell that its buffer
// was too small. Example: size 10 and max 4 copy 4 bytes and return 10.
std::uint32_t CRiffFile::get(void* dst, unsigned int max) {
    if (streaming)
        misuse("get", 343, "get does not work during streaming-operation");
    if (!currentValid)
        return 0;
    std::uint32_t n = std::min(current.size, max);
    if (n && !extract(current.offset, dst, n))
        return 0;
    return current.size;
}

// Marks the cursor and starts reading at offset 0 of the current chunk's data; closeStream recalls
// that mark.
void CRiffFile::openStream() {
    if (streaming)
        misuse("openStream", 363, "already streaming");
    mark();
    streamPos = 0;
    streaming = true;
}

void CRiffFile::closeStream() {
    if (!streaming)
        misuse("closeStream", 372, "trying to close non-existing stream");
    streaming = false;
    recall();
}

// Moves the stream position without reading. The 64-bit sum keeps a huge n from wrapping past the
// size check. Example: with size 10 and position 8, skip(3) fails.
bool CRiffFile::skip(unsigned int n) {
    if (!streaming)
        misuse("skip", 380, "no stream open");
    if (std::uint64_t(streamPos) + n > current.size)
        return false;
    streamPos += n;
    return true;
}

// Copies the next n bytes of the chunk's data into dst and advances. When fewer than n bytes
// remain, it fails without advancing.
bool CRiffFile::streamPointer(void* dst, unsigned int n) {
    if (!streaming)
        misuse("streamPointer", 390, "no stream open");
    if (!currentValid || std::uint64_t(streamPos) + n > current.size)
        return false;
    if (n && !extract(current.offset + streamPos, dst, n))
        return false;
    streamPos += n;
    return true;
}

// ---- Editing in place ----

// The cursor's index among its siblings, counted from the first chunk when
// the record does not hold it; Uncounted when the walk does not meet it.
std::uint32_t CRiffFile::countedIndex() {
    if (current.index != Uncounted)
        return current.index;
    const SRiffChunk wanted = current;
    std::uint32_t index = Uncounted;
    mark();
    if (first()) {
        do {
            // The walk stops once it passes the wanted offset, so an offset that no child header
            // of this container yields gives Uncounted.
            if (current.offset == wanted.offset) {
                index = current.index;
                break;
            }
        } while (current.offset < wanted.offset && step());
    }
    recall();
    return index;
}

// Whether the current container can take a change of growth bytes: update
// access, an even size that the file really holds, and no size that would
// leave 32 bits.
bool CRiffFile::containerEditable(std::int64_t growth) const {
    if (!isActive() || !updateEnabled() || depth == 0)
        return false;
    const SRiffChunk& c = container();
    if ((c.size & 1) || std::uint64_t(c.offset) + c.size > size())
        return false;
    // Growth must also keep the whole file within 32 bits.
    if (growth > 0 && std::uint64_t(growth) > MaxSize - size())
        return false;
    for (std::uint32_t i = 0; i < depth; ++i) {
        // When a form type was split off, the root's header records four more than its stored
        // size, so that is the size checked.
        std::int64_t recorded =
            std::int64_t(containers[i].size) + (i == 0 && containers[0].offset == 12 ? 4 : 0);
        std::int64_t changedSize = recorded + growth;
        if (changedSize < 0 || changedSize > std::int64_t(MaxSize))
            return false;
    }
    return true;
}

// Adds d to every container on the stack and writes their headers back.
bool CRiffFile::maintainHeaders(std::int64_t d) {
    bool written = true;
    for (std::uint32_t i = 0; i < depth; ++i) {
        SRiffChunk& c = containers[i];
        c.size = static_cast<std::uint32_t>(std::int64_t(c.size) + d);
        unsigned char head[8];
        // A root with a form type stores its size without the four form-type bytes, so they are
        // added back and its header is written at offset 0. Every header is attempted even after a
        // failed write, and the result reports any failure.
        bool withFormType = i == 0 && c.offset == 12;
        Riff::writeHeader(head, c.id, withFormType ? c.size + 4 : c.size);
        written = CRandomAccessFile::overwrite(withFormType ? 0 : c.root(), head, 8) && written;
    }
    return written;
}

// Builds the header, the data and, for an odd size, a zero pad byte in a new[] array the caller
// owns; appendBlock and insertBlock hold it in a unique_ptr<unsigned char[]>.
unsigned char* CRiffFile::buildBlock(std::uint32_t id, const void* data, std::uint32_t size) {
    std::uint64_t block = Riff::blockSize(size);
    unsigned char* bytes = new unsigned char[block];
    Riff::writeHeader(bytes, id, size);
    if (size)
        std::memcpy(bytes + 8, data, size);
    if (size & 1)
        bytes[8 + size] = 0;
    return bytes;
}

// Writes an empty RIFF header, so reset enters a root of size 0 with form type 0 and an invalid
// cursor, ready for appendBlock.
bool CRiffFile::create(const char* fileName) {
    close();
    if (!CRandomAccessFile::create(fileName, DirectAccess))
        return false;
    unsigned char head[8];
    Riff::writeHeader(head, Riff::RIFF, 0);
    if (!CRandomAccessFile::append(head, 8))
        return false;
    return reset();
}

// Inserts the block at the end of the container's data and grows every header on the stack. The
// cursor then points at the new chunk with an Uncounted index. data may be null only when size is
// 0.
bool CRiffFile::appendBlock(unsigned int id, const void* data, unsigned int size) {
    std::uint64_t block = Riff::blockSize(size);
    if ((size && !data) || !containerEditable(std::int64_t(block)))
        return false;
    std::uint32_t at = container().offset + container().size;
    std::unique_ptr<unsigned char[]> bytes(buildBlock(id, data, size));
    if (!CRandomAccessFile::insert(at, bytes.get(), static_cast<std::uint32_t>(block)))
        return false;
    if (!maintainHeaders(std::int64_t(block)))
        return false;
    current.id = id;
    current.size = size;
    current.offset = at + 8;
    current.index = Uncounted;
    currentValid = true;
    return true;
}

bool CRiffFile::appendBlock(const char* id, const void* data, unsigned int size) {
    return appendBlock(Riff::idOf(id), data, size);
}

// Inserts before the cursor chunk, which moves behind the new block. The cursor keeps its offset
// and index and now describes the new chunk. An empty container goes to appendBlock instead.
bool CRiffFile::insertBlock(unsigned int id, const void* data, unsigned int size) {
    if (depth && container().size == 0)
        return appendBlock(id, data, size);
    std::uint64_t block = Riff::blockSize(size);
    if ((size && !data) || !currentValid || !containerEditable(std::int64_t(block)))
        return false;
    std::unique_ptr<unsigned char[]> bytes(buildBlock(id, data, size));
    if (!CRandomAccessFile::insert(current.root(), bytes.get(), static_cast<std::uint32_t>(block)))
        return false;
    if (!maintainHeaders(std::int64_t(block)))
        return false;
    current.id = id;
    current.size = size;
    return true;
}

bool CRiffFile::insertBlock(const char* id, const void* data, unsigned int size) {
    return insertBlock(Riff::idOf(id), data, size);
}

// Erases the cursor's whole padded block and shrinks every header on the stack.
bool CRiffFile::dropBlock() {
    if (streaming || !currentValid || depth == 0 || container().size == 0)
        return false;
    std::uint64_t block = Riff::blockSize(current.size);
    if (!containerEditable(-std::int64_t(block)))
        return false;
    if (!erase(current.root(), static_cast<std::uint32_t>(block)))
        return false;
    bool written = maintainHeaders(-std::int64_t(block));
    // The cursor must not keep describing bytes that now belong to others.
    if (!first())
        enterEmpty();
    return written;
}

// Grows or shrinks the padded data at its end, filling with zeros when it grows, then rewrites the
// chunk's own header. Every container header is rewritten too, but only when the padded length
// changed. A new size with the same padded length gives d 0, so nothing moves.
bool CRiffFile::resizeBlock(unsigned int newSize) {
    if (!currentValid)
        return false;
    // With the same size nothing moves; the result only tells whether the container could be
    // edited.
    if (newSize == current.size)
        return containerEditable(0);
    std::int64_t d = std::int64_t(Riff::padded(newSize)) - std::int64_t(Riff::padded(current.size));
    if (!containerEditable(d))
        return false;
    if (d > 0 &&
        !CRandomAccessFile::insert(current.offset + static_cast<std::uint32_t>(Riff::padded(current.size)),
                                   static_cast<unsigned char>(0), static_cast<std::uint32_t>(d)))
        return false;
    if (d < 0 && !erase(current.offset + static_cast<std::uint32_t>(Riff::padded(newSize)),
                        static_cast<std::uint32_t>(-d)))
        return false;
    current.size = newSize;
    unsigned char head[8];
    Riff::writeHeader(head, current.id, newSize);
    bool written = CRandomAccessFile::overwrite(current.root(), head, 8);
    if (d != 0)
        written = maintainHeaders(d) && written;
    // Shrinking keeps the byte that becomes the pad; growing fills zeros.
    return written;
}

// Replaces the data only when the size matches exactly, so no header and no neighbour changes.
bool CRiffFile::overwrite(const void* bytes, unsigned int size) {
    if (size != current.size || !isActive() || streaming || !currentValid)
        return false;
    return CRandomAccessFile::overwrite(current.offset, bytes, size);
}

// Exchanges the children at indices a and b. Both whole blocks are copied out; then each slot is
// resized to the other's size and overwritten with the other's bytes.
bool CRiffFile::swapBlocks(unsigned int a, unsigned int b) {
    if (!containerEditable(0))
        return false;
    unsigned int lo = std::min(a, b), hi = std::max(a, b);
    // The chunks move under the cursor, so it is put back by its index,
    // counted now when the record does not hold it.
    bool wasValid = currentValid;
    std::uint32_t wasIndex = wasValid ? countedIndex() : Uncounted;
    // Count from the first chunk: the cursor's record may be stale.
    mark();
    if (!first() || !select(lo)) {
        recall();
        return false;
    }
    // Equal indices: nothing moves, and the cursor is restored.
    if (lo == hi) {
        recall();
        return true;
    }
    // Whole blocks, pad included: inside an even container the pad of an
    // odd chunk is always there, and its byte travels with the chunk.
    SRiffChunk low = current;
    const std::uint32_t lowBlock = static_cast<std::uint32_t>(Riff::blockSize(low.size));
    std::unique_ptr<unsigned char[]> lowBytes(extract(low.root(), lowBlock));
    if (!lowBytes || !select(hi)) {
        recall();
        return false;
    }
    SRiffChunk high = current;
    const std::uint32_t highBlock = static_cast<std::uint32_t>(Riff::blockSize(high.size));
    std::unique_ptr<unsigned char[]> highBytes(extract(high.root(), highBlock));
    if (!highBytes) {
        recall();
        return false;
    }
    // The later chunk first, so that the earlier one does not move.
    bool swapped =
        resizeBlock(low.size) && CRandomAccessFile::overwrite(high.root(), lowBytes.get(), lowBlock);
    // select(lo) finds the earlier chunk again by counting, because the cursor was last on the
    // later one.
    swapped = swapped && select(lo) && resizeBlock(high.size) &&
              CRandomAccessFile::overwrite(low.root(), highBytes.get(), highBlock);
    recall();
    // Chunks behind the earlier one may have moved: the cursor keeps its
    // place by index, and never keeps a record of bytes that moved.
    if (wasValid && !(first() && select(wasIndex)))
        enterEmpty();
    return swapped;
}

// Copies each child of other's current container, in order, to the end of this container through
// appendBlock. Both cursors are recalled at the end. A failure stops the copy and leaves the
// chunks already appended in place. Copying from itself is refused.
bool CRiffFile::appendBlocks(CRiffFile& other) {
    if (&other == this || !containerEditable(0))
        return false;
    mark();
    other.mark();
    bool copied = true;
    if (other.first()) {
        do {
            SRiffChunk chunk = other.current;
            std::unique_ptr<unsigned char[]> bytes(chunk.size ? new unsigned char[chunk.size] : nullptr);
            if (!other.readWhole(chunk, bytes.get()) || !appendBlock(chunk.id, bytes.get(), chunk.size)) {
                copied = false;
                break;
            }
        } while (other.step());
    }
    recall();
    other.recall();
    return copied;
}
