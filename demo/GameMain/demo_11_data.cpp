// Demo step: the framework's data formats. The game builds an event's
// parameters with the JSON model (a float is written as its own text, 0.1),
// reads them back with the parsing model, and reads a small CSV data table
// with a quoted cell, printing what it found.

#include <cstdio>

#include "core/csv_table.h"
#include "core/json_object.h"
#include "core/json_parsing_object.h"
#include "demo/GameMain/demo_step.h"

QX_DEMO_STEP("11-data", [](platform::Behaviour&) {
    QXGameFramework::Json::JsonObject params;
    params.Set("level", 3);
    params.Set("speed", 0.1f);
    params.Set("hero", "勇者");
    const std::string text = params.ToString();
    Json::JsonObject back(text);
    std::printf("GameMain JSON: %s (speed reads back %s)\n", text.c_str(),
                back.Get("speed") ? back.Get("speed")->Value().value_or("?").c_str() : "?");

    auto table = QXGameFramework::CSV::CSVTable::CreateTable(
        "items", "ID,Name,Count\nint,string,int\n1,\"Sword, old\",3\n2,Shield,1\n");
    if (table) {
        auto sword = table->GetDataObject("1");
        std::printf("GameMain CSV: %zu records; item 1 is \"%s\", count %d\n", table->Count(),
                    sword ? sword->GetValue("Name").c_str() : "?",
                    sword ? sword->GetIntForKey("Count", 0) : 0);
    }
    std::fflush(stdout);
});
