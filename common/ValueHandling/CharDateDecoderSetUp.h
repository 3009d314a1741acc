// The set-up of the decoding half of a converter whose source is a date held as text: the
// pattern's element list, checked against the date settings, becomes the decoder's engine date
// description.
#pragma once

class CharDateDecoderProducingNumericStrings;
class DatePattern;
struct LocaleConventions;

// Installs the date description of pattern (read, not kept) in decoder, its elements allocated from
// the decoder's own allocator. False, with nothing installed, when the pattern has no elements
// or its elements cannot be read back unambiguously under the settings.
bool setUpCharDateDecoder(CharDateDecoderProducingNumericStrings& decoder,
                          const DatePattern& pattern, const LocaleConventions* conventions,
                          const char* centuryWindow);
