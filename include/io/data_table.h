#pragma once
// Data found by its content. A caller hands the table a sequence of byte
// blocks (segments); the table answers whether a module with exactly the
// same segments is stored, so that the caller can share it, or stores the
// sequence as a new module under an ident of the caller's choosing.
// Modules are indexed twice, by content and by ident, in two AVL trees, and
// are reference-counted.
//
// Not locked: the comparison result module_compare and the CRC sequence are
// process-wide, so one thread at a time uses the tables.

#include "container/binarytree.h"
#include "container/sort.h"
#include "io/crc32.h"

#include <cstdint>

// Outcome of the most recent segment comparison by operator>: -1 when the
// CRCs or lengths decided it, else the fastCompare result over the bytes.
extern std::int8_t module_compare;

// One segment: a block of bytes with its CRC-32, and the next segment of
// the chain, which it owns.
class CDModule {
public:
    const unsigned char* data; // the caller's bytes until duplicateData()
    std::uint32_t length;
    std::uint32_t crc;
    bool owned;
    CDModule* nextSegment;

    CDModule();
    CDModule(const void* bytes, std::uint32_t length);
    CDModule(const CDModule&) = delete;
    CDModule& operator=(const CDModule&) = delete;
    // Frees owned bytes and destroys the rest of the chain.
    virtual ~CDModule();

    // Orders by CRC, then length, then fastCompare of the bytes.
    bool operator>(const CDModule& other) const;
    // Reports on the operator> evaluated just before on the same pair.
    bool operator<(const CDModule& other) const;
    void duplicateData();
};

template <class T> class CDataModule {
public:
    using ContentNode = CBinaryNode<CDataModule<T>, OperatorSort>;
    using IdentNode = CBinaryNode<CDataModule<T>, IdentSort>;

    T ident;
    std::int32_t references;
    std::uint32_t crc;  // over all segments in chain order
    CDModule* segments; // the newest first
    ContentNode* contentNode;
    IdentNode* identNode;

    CDataModule()
        : ident(), references(0), crc(0), segments(nullptr), contentNode(nullptr), identNode(nullptr) {}
    CDataModule(const CDataModule&) = delete;
    CDataModule& operator=(const CDataModule&) = delete;
    virtual ~CDataModule() { clear(); }

    // A segment over the bytes at the front of the chain.
    void insert(const void* bytes, std::uint32_t length) {
        CDModule* segment = new CDModule(bytes, length);
        segment->nextSegment = segments;
        segments = segment;
    }

    // The CRC sequence over the segments in chain order, joined from the
    // segments' own checksums; the process-wide sequence is left as
    // beginSequence/calcNext over the same bytes would leave it.
    std::uint32_t updateChecksum() {
        std::uint32_t value = 0;
        for (const CDModule* s = segments; s; s = s->nextSegment)
            value = CRC32::combine(value, s->crc, s->length);
        CRC32::crc32_last = ~value;
        crc = value;
        return crc;
    }

    void duplicateData() {
        for (CDModule* s = segments; s; s = s->nextSegment)
            s->duplicateData();
    }

    void clear() {
        delete segments;
        segments = nullptr;
    }

    // Content order: CRC first, then the segments pairwise, then the longer
    // chain is the greater. Returns 1, -1 or 0.
    int compare(const CDataModule& other) const {
        if (crc != other.crc)
            return crc > other.crc ? 1 : -1;
        const CDModule* a = segments;
        const CDModule* b = other.segments;
        for (; a && b; a = a->nextSegment, b = b->nextSegment) {
            if (*a > *b)
                return 1;
            if (*a < *b)
                return -1;
        }
        return a ? 1 : (b ? -1 : 0);
    }

    bool operator>(const CDataModule& other) const { return compare(other) > 0; }
    bool operator<(const CDataModule& other) const { return compare(other) < 0; }
};

// The table is the content index (owning the modules); identIndex finds
// them by ident.
template <class T> class CModularDataTable : public CBinaryTree<CDataModule<T>, OperatorSort> {
public:
    using Module = CDataModule<T>;
    using ContentNode = typename Module::ContentNode;
    using IdentNode = typename Module::IdentNode;

    Module* current;
    Module pending;
    CReferenceBinaryTree<Module, IdentSort> identIndex;

    CModularDataTable() : current(nullptr), pendingChecked(false) {}
    // Members go first: the ident index (nodes only), then pending, then the
    // content index with every stored module.
    ~CModularDataTable() override = default;

    void initSequence() {
        pending.clear();
        pendingChecked = false;
    }

    // One more segment over the caller's bytes, which must stay valid until
    // find() and, when it fails, insertSelection() are done.
    void next(const void* bytes, std::uint32_t length) {
        pending.insert(bytes, length);
        pendingChecked = false;
    }

    bool find() {
        pending.updateChecksum();
        pendingChecked = true;
        // One three-way comparison per node: the same outcome as asking
        // greater, then less, with the bytes compared once.
        ContentNode* node = this->root;
        while (node) {
            int order = node->element->compare(pending);
            if (order == 0) {
                current = node->element;
                return true;
            }
            node = node->child[order > 0 ? 0 : 1];
        }
        current = nullptr;
        return false;
    }

    Module* result() {
        if (current)
            ++current->references;
        return current;
    }

    // Stores pending under the ident with one reference and copies of its
    // bytes; null (and pending emptied) when the content or the ident is
    // already stored.
    Module* insertSelection(const T& ident) {
        if (!pendingChecked)
            pending.updateChecksum();
        Module* module = new Module;
        module->ident = ident;
        module->references = 1;
        module->crc = pending.crc;
        module->segments = pending.segments;
        pending.segments = nullptr;
        pendingChecked = false;
        module->duplicateData();

        ContentNode* content = this->insert(module);
        module->contentNode = content->element == module ? content : nullptr;
        IdentNode* byIdent = identIndex.insert(module);
        module->identNode = byIdent->element == module ? byIdent : nullptr;
        if (module->contentNode && module->identNode)
            return module;
        if (module->contentNode)
            this->removeNode(module->contentNode, true);
        if (module->identNode)
            identIndex.removeNode(module->identNode, true);
        delete module;
        return nullptr;
    }

    bool lookupIdent(const T& ident) {
        IdentNode* node = identIndex.root;
        while (node) {
            if (ident < node->element->ident)
                node = node->child[0];
            else if (node->element->ident < ident)
                node = node->child[1];
            else {
                current = node->element;
                return true;
            }
        }
        current = nullptr;
        return false;
    }

    Module* increase() { return result(); }

    // Gives up one reference of the current module; at 0 references with
    // erase set, removes and deletes it and returns true. The count never
    // goes below 0.
    bool discard(bool erase) {
        if (!current)
            return false;
        if (current->references > 0)
            --current->references;
        if (current->references != 0 || !erase)
            return false;
        Module* module = current;
        current = nullptr;
        this->removeNode(module->contentNode, true);
        identIndex.removeNode(module->identNode, true);
        delete module;
        return true;
    }

private:
    bool pendingChecked; // pending.crc matches its segments
};
