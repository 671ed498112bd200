"""What several test folders share: the plain-Python transcriptions that the
native code is proven equal to (`strategy_reference`, `plain_installer`,
`transcription`), the live run's stand-ins for what it must not really do
(`live`), hostile objects (`hostile`) and the form of a call's outcome
(`outcomes`)."""
