"""What the installer's tests share: the plain-Python transcription of its operations, the page
and block operations, and file objects that misbehave."""
