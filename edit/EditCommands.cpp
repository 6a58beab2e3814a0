// EditCommands: an edit command done: the toggle, the piece keys, the storey
// switch, placing, clearing, undo (edit/EditMode.cpp) and Ctrl+S
// (edit/EditSaving.cpp). The state is edit/EditMode.cpp's (edit/EditState.h).
#include "edit/EditMode.h"

#include "edit/EditState.h"
#include "world/Grid.h"

using namespace EditModeState;

EditOutcome EditModeDo(EditCommand command) {
    if (command == EditCommand::ToggleEditMode) {
        ToggleEditMode();
        return {EditResult::Shown};
    }
    if (!edit.on)
        return {};
    if (const char key = EditKeyOf(command)) {
        if (PieceOfKey(FileOf(edit.storey), key) != nullptr)
            edit.pieceKey[edit.storey] = key;
        ShowEditMessage("");
        return {EditResult::Shown};
    }
    switch (command) {
    case EditCommand::SwitchStorey:
        edit.storey = 1 - edit.storey;
        ShowEditMessage("");
        return {EditResult::Shown};
    case EditCommand::PlacePiece:
        return PlacePiece();
    case EditCommand::ClearCell:
        return ClearCell();
    case EditCommand::Undo:
        return UndoEdit();
    case EditCommand::Save: {
        if (!HasUnsavedEdits()) {
            SaveEdits(); // says there is nothing to save, or why not
            return Refused();
        }
        bool keptBeside = false;
        const bool saved = SaveEdits(&keptBeside);
        return {saved && !keptBeside ? EditResult::Saved : EditResult::NotSaved};
    }
    case EditCommand::ToggleEditMode:
    case EditCommand::ChoosePiece1: // taken above, as every piece key
    case EditCommand::Count:
        break;
    }
    return {};
}
