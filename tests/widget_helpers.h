// Shared pieces of the widget suites: the program's windows made afresh for one test, on a
// board in its start state.
#pragma once

#include <algorithm>
#include <memory>

#include "core/board.h"
#include "ui/tform1.h"
#include "ui/tform2.h"
#include "ui/tform3.h"

namespace hexlife::test {

// The program-wide state as it is when the program starts.
inline void ResetProgramState() {
    ClearField();
    std::copy(std::begin(DefaultRules), std::end(DefaultRules), std::begin(Rules));
    FieldStable = false;
    FieldInputEnabled = true;
}

// The three windows, created in the program's order and held in the program-wide pointers for
// as long as the object lives.
struct ProgramWindows {
    ProgramWindows() {
        ResetProgramState();
        form1 = std::make_unique<TForm1>();
        Form1 = form1.get();
        form2 = std::make_unique<TForm2>();
        Form2 = form2.get();
        form3 = std::make_unique<TForm3>();
        Form3 = form3.get();
    }
    ~ProgramWindows() {
        form3.reset();
        form2.reset();
        form1.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
    }
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
};

}  // namespace hexlife::test
