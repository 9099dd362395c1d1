#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// Alert texts of the kind the service sends, made up from a seed: a bold coloured link as the
// title (some of it italic or underlined), a grey date line, a blank line and a sentence of 5 to 60
// words with entities and a few bold, italic or underlined words, in two to four fonts and sizes,
// for a wrapped area 150 to 400 pixels wide. The same seed always gives the same texts. Html is
// the same text for QTextDocument, drawn the same way.
struct GeneratedAlert
{
    std::string Markup;
    QString Html;
    int Width = 0;
    int Words = 0; // of the sentence
    int Fonts = 0;
};

std::vector<GeneratedAlert> GenerateAlerts(int count, std::uint32_t seed);
