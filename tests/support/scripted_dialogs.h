// Test double of the window's dialogs: answers from scripted queues and records what was
// asked, so the window's commands run without a user.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/image.h"
#include "imaging/io_params.h"
#include "platform/error.h"
#include "widgets/dialogs.h"

namespace tess::test {

class ScriptedDialogs : public Dialogs {
  public:
    std::deque<std::string> openAnswers;
    std::deque<std::string> folderAnswers;
    std::deque<std::string> saveAnswers;
    std::deque<bool> yesNoAnswers;  // No when empty
    std::vector<std::string> filters;
    std::vector<std::pair<std::string, std::string>> folderRequests;  // start, title
    std::vector<SavePictureSettings> saveRequests;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    int cursorWarnings = 0;
    bool failOpen = false;  // the open dialog raises instead of answering
    // The parameters dialog: the format codes it was asked for, and the answer (cancel
    // when unset). The answer may change the parameters as a user would.
    std::vector<int> parameterRequests;
    std::function<bool(int formatCode, const Image& image, TIOParamsVals& params)> parametersAnswer;
    std::vector<std::string> openedFolders;  // folders handed to the file manager

    std::string openFile(QWidget*, const std::string& filter) override {
        filters.push_back(filter);
        if (failOpen) throw Error("The dialog could not be shown.");
        return take(openAnswers);
    }
    std::string browseForFolder(QWidget*, const std::string& start,
                                const std::string& title) override {
        folderRequests.emplace_back(start, title);
        return take(folderAnswers);
    }
    void showError(QWidget*, const std::string& message) override { errors.push_back(message); }
    std::string savePicture(QWidget*, const SavePictureSettings& settings) override {
        saveRequests.push_back(settings);
        return take(saveAnswers);
    }
    void cursorWarning(QWidget*) override { ++cursorWarnings; }
    bool askYesNo(QWidget*, const std::string&, const std::string& question) override {
        questions.push_back(question);
        if (yesNoAnswers.empty()) return false;
        const bool a = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return a;
    }
    void showMessage(QWidget*, const std::string&, const std::string& message) override {
        messages.push_back(message);
    }
    bool editParameters(QWidget*, int formatCode, const Image& image,
                        TIOParamsVals& params) override {
        parameterRequests.push_back(formatCode);
        return parametersAnswer ? parametersAnswer(formatCode, image, params) : false;
    }

    bool openFolder(QWidget*, const std::string& folder) override {
        openedFolders.push_back(folder);
        return true;
    }

  private:
    static std::string take(std::deque<std::string>& answers) {
        if (answers.empty()) return {};
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace tess::test
