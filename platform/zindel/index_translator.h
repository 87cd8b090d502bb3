// Maps a row index from before a change of a grid model's rows to the index after it. Observers
// of a model's rows-changed signal ask the model (itself a translator) during the emission to move
// their row references: the current row, the selection, saved positions.
#pragma once

namespace zindelfrw_61 {

class IIndexTranslator {
public:
    virtual ~IIndexTranslator();
    // True in every translator and model of the kit.
    virtual bool IsValid() const = 0;
    // The index after the change for an index before it. removed, when given, is set to true
    // when that row went away (the answer is then the row that took its place) and left alone
    // otherwise.
    virtual int TranslateIndex(int index, bool* removed = nullptr) const = 0;
};

} // namespace zindelfrw_61
