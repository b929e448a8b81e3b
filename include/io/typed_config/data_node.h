#pragma once
// A field template of the configuration tree (type text "Template"): the
// kind of value a key holds, its data type and, for multikey and selection
// fields, the definition group (the keys or the choices), which it owns.

#include "container/lists.h"
#include "io/typed_config/data_types.h"
#include "io/typed_config/group_node.h"

namespace Config {

class CDataNode : public Lists::CTreeNode {
public:
    CGroupNode* definition = nullptr; // owned
    eDataType type = DataUndefined;   // shadows the tree node's type text
    eFieldKind kind = FieldSkip;

    // Parses the template text (between the square brackets); see solve.
    CDataNode(const CString& name, const CString& text, int& code, Lists::CStringList& errors,
              Lists::CPolyTree* root);
    ~CDataNode() override;

    // "TYPE", "simple TYPE" is a type error, "multikey {LIST} of TYPE",
    // "selection from {LIST}", "multiselection from {LIST}". Faults append
    // a message and set code (-4 shape, -5 type, -6 skip).
    void solve(const CString& text, int& code, Lists::CStringList& errors, Lists::CPolyTree* root);

    // A template that failed to parse into something a cell can hold: a
    // field needing a definition that has none, or a simple or multikey
    // field without a data type. Cells over it hold nothing.
    bool isFaulty() const;
    bool needsDefinition() const;

    // The kind's name and its details; throws "bad state" when a definition
    // is needed but missing.
    CString list(const CString& indent) override;
};

} // namespace Config
