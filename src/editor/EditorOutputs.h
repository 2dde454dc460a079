#pragma once

// What the editor's output actions need from the rest of the program (clipboard,
// toasts, uploads, the log). Made once by the application and handed to each editor.
class EditorOutputs {
public:
    virtual ~EditorOutputs() = default;
};
