#pragma once
// Says where a JSON text stops being valid JSON: the line, the column and the
// member being read, never an excerpt of the text itself (a settings file
// holds keys and tokens, and the JSON reader's own message quotes what it last
// read). A plain function of its input: any thread.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

class JsonErrorLocator : public nlohmann::json_sax<nlohmann::json> {
  public:
    // "line 3, column 14, member cloudsave.token" for a malformed text (the
    // member only when the fault lies inside one), or "" for valid JSON.
    static std::string Describe(std::string_view text);

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool key(string_t& name) override;
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override;

  private:
    // One open object or array: the member or element being read in it.
    struct Level {
        bool array = false;
        bool inMember = false;
        std::string member;
        std::size_t index = 0;
    };
    bool Value();
    bool Open(bool array);
    bool Close();
    std::string Path() const;

    std::vector<Level> levels_;
    std::size_t errorAt_ = 0;
    bool failed_ = false;
};
