"""What the live run's tests share: its plain-Python transcription and the mends it is checked
with, the plain money rules, the recording host and its fakes, the stand-ins for what a run
must not really do."""
