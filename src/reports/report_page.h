#pragma once

// The pages of the report window, numbered as the teacher sees them.
enum class ReportPage {
    Detail = 1, // the answers to the current question (from the class session only)
    Ranking,
    Questions,
    Students,
    WrongQuestions,
    Groups,
};

inline constexpr int kReportPageCount = 6;
