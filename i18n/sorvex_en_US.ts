<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
    <context>
        <name>APIReferenceBuilder</name>
        <message>
            <source>Arguments</source>
            <translation>Arguments</translation>
        </message>
        <message>
            <source>Returns</source>
            <translation>Returns</translation>
        </message>
        <message>
            <source>Usage</source>
            <translation>Usage</translation>
        </message>
        <message>
            <source>or</source>
            <translation>or</translation>
        </message>
    </context>
    <context>
        <name>Emotion</name>
        <message>
            <source>anger</source>
            <translation>Anger</translation>
        </message>
        <message>
            <source>disgust</source>
            <translation>Disgust</translation>
        </message>
        <message>
            <source>fear</source>
            <translation>Fear</translation>
        </message>
        <message>
            <source>happy</source>
            <translation>Happy</translation>
        </message>
        <message>
            <source>sadness</source>
            <translation>Sadness</translation>
        </message>
        <message>
            <source>surprise</source>
            <translation>Surprise</translation>
        </message>
    </context>
    <context>
        <name>Generic</name>
        <message>
            <source>1.Common</source>
            <translation>Common</translation>
        </message>
        <message>
            <source>2.View</source>
            <translation>View</translation>
        </message>
        <message>
            <source>3.BatchProcessing</source>
            <translation>Batch processing</translation>
        </message>
        <message>
            <source>4.ET</source>
            <translation>Eye tracking</translation>
        </message>
        <message>
            <source>px</source>
            <translation>px</translation>
        </message>
        <message>
            <source>ms</source>
            <translation>ms</translation>
        </message>
        <message>
            <source>Hz</source>
            <translation>Hz</translation>
        </message>
        <message>
            <source>AllowMultipleInstances</source>
            <translation>Allow several instances</translation>
        </message>
        <message>
            <source>AutoStartBatchProcessing</source>
            <translation>Start batch processing automatically</translation>
        </message>
        <message>
            <source>AutoStartCamera</source>
            <translation>Start the camera automatically</translation>
        </message>
        <message>
            <source>BatchPath</source>
            <translation>Batch processing folder</translation>
        </message>
        <message>
            <source>BatchToOneFile</source>
            <translation>Batch results to one file</translation>
        </message>
        <message>
            <source>BlurThreshold</source>
            <translation>Blur threshold</translation>
        </message>
        <message>
            <source>CheckAUs</source>
            <translation>Check AUs</translation>
        </message>
        <message>
            <source>CheckAngles</source>
            <translation>Check head angles</translation>
        </message>
        <message>
            <source>CheckForBlur</source>
            <translation>Check for blur</translation>
        </message>
        <message>
            <source>EnableIpCamera</source>
            <translation>Enable IP camera</translation>
        </message>
        <message>
            <source>ExportPath</source>
            <translation>Export folder</translation>
        </message>
        <message>
            <source>FixationLength</source>
            <translation>Fixation length</translation>
        </message>
        <message>
            <source>GraphicHeight</source>
            <translation>Graph height</translation>
        </message>
        <message>
            <source>GraphicSmoothing</source>
            <translation>Graph smoothing</translation>
        </message>
        <message>
            <source>IdentificationThreshold</source>
            <translation>Identification threshold</translation>
        </message>
        <message>
            <source>IsIdentificationEnabled</source>
            <translation>Enable identification</translation>
        </message>
        <message>
            <source>IsScreenRecording</source>
            <translation>Record the screen</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Language</translation>
        </message>
        <message>
            <source>LastBatchPath</source>
            <translation>Last batch folder</translation>
        </message>
        <message>
            <source>LastCamera</source>
            <translation>Last camera</translation>
        </message>
        <message>
            <source>LastSession</source>
            <translation>Last session</translation>
        </message>
        <message>
            <source>LiveResultsTCPFeed</source>
            <translation>Live results feed</translation>
        </message>
        <message>
            <source>MaxAUValue</source>
            <translation>Largest AU value</translation>
        </message>
        <message>
            <source>MaxAngleX</source>
            <translation>Largest angle X</translation>
        </message>
        <message>
            <source>MaxAngleY</source>
            <translation>Largest angle Y</translation>
        </message>
        <message>
            <source>MaxAngleZ</source>
            <translation>Largest angle Z</translation>
        </message>
        <message>
            <source>Penalty</source>
            <translation>Emotion conflict penalty</translation>
        </message>
        <message>
            <source>Plume</source>
            <translation>Gaze trail length</translation>
        </message>
        <message>
            <source>RecentSourcesString</source>
            <translation>Recent sources</translation>
        </message>
        <message>
            <source>RecordAudio</source>
            <translation>Record audio</translation>
        </message>
        <message>
            <source>RecordFrameRate</source>
            <translation>Recording frame rate</translation>
        </message>
        <message>
            <source>RecordPath</source>
            <translation>Recordings folder</translation>
        </message>
        <message>
            <source>Recording</source>
            <translation>Recording</translation>
        </message>
        <message>
            <source>RecordingScreen</source>
            <translation>Screen recording</translation>
        </message>
        <message>
            <source>RecordsPath</source>
            <translation>Recordings folder</translation>
        </message>
        <message>
            <source>ResultsAsGraphic</source>
            <translation>Results as graphs</translation>
        </message>
        <message>
            <source>ScreenRecordFrameRate</source>
            <translation>Screen recording frame rate</translation>
        </message>
        <message>
            <source>ShowAUsInResults</source>
            <translation>Show AUs in results</translation>
        </message>
        <message>
            <source>ShowEyeTracking</source>
            <translation>Show eye tracking</translation>
        </message>
        <message>
            <source>ShowFaceBox</source>
            <translation>Show face box</translation>
        </message>
        <message>
            <source>ShowFacePoints</source>
            <translation>Show face points</translation>
        </message>
        <message>
            <source>ShowFixations</source>
            <translation>Show fixations</translation>
        </message>
        <message>
            <source>ShowPoseAnglesInResults</source>
            <translation>Show head pose angles in results</translation>
        </message>
        <message>
            <source>ShowShadowMap</source>
            <translation>Show heat map</translation>
        </message>
        <message>
            <source>StartWithWindows</source>
            <translation>Start with the system</translation>
        </message>
        <message>
            <source>VisibleHeaders</source>
            <translation>Visible graphs</translation>
        </message>
    </context>
    <context>
        <name>PropertyListControl</name>
        <message>
            <source>Выбрать папку</source>
            <translation>Choose folder</translation>
        </message>
    </context>
    <context>
        <name>SorvexLanguage</name>
        <message>
            <source>en_US</source>
            <translation>English</translation>
        </message>
        <message>
            <source>ru_RU</source>
            <translation>Russian</translation>
        </message>
    </context>
<context>
    <name>VideoImageProvider</name>
    <message>
        <source>frame</source>
        <translation>frame</translation>
    </message>
</context>
<context>
    <name>AfeCameraWidget</name>
    <message>
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Экран не открыт, запись не начата</source>
        <translation>The screen is not open; recording has not started</translation>
    </message>
    <message>
        <source>Sorvex Camera</source>
        <translation>Sorvex Camera</translation>
    </message>
    <message>
        <source>Обработка</source>
        <translation>Processing</translation>
    </message>
    <message>
        <source>Идентификация</source>
        <translation>Identification</translation>
    </message>
    <message>
        <source>Трекинг глаз</source>
        <translation>Eye tracking</translation>
    </message>
    <message>
        <source>Камера не открыта, запись не начата</source>
        <translation>The camera is not open; recording has not started</translation>
    </message>
    <message>
        <source>Не удалось создать папку записи</source>
        <translation>The recording folder could not be made</translation>
    </message>
    <message>
        <source>Не удалось начать запись</source>
        <translation>Recording could not be started</translation>
    </message>
    <message>
        <source>Камера перестала отвечать, запись остановлена</source>
        <translation>The camera stopped responding; recording has been stopped</translation>
    </message>
</context>
<context>
    <name>ControlPanel</name>
    <message>
        <source>Проиграть видео</source>
        <translation>Play video</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Предыдущий кадр</source>
        <translation>Previous frame</translation>
    </message>
    <message>
        <source>Следующий кадр</source>
        <translation>Next frame</translation>
    </message>
    <message>
        <source>Задать текущий кадр как начало выделения</source>
        <translation>Set the current frame as the selection start</translation>
    </message>
    <message>
        <source>Задать текущий кадр как конец выделения</source>
        <translation>Set the current frame as the selection end</translation>
    </message>
</context>
<context>
    <name>ImportSettingsDialog</name>
    <message>
        <source>Copy files to working directory</source>
        <translation>Copy files to working directory</translation>
    </message>
    <message>
        <source>Move files to working directory</source>
        <translation>Move files to working directory</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Создать проект</source>
        <translation>Create project</translation>
    </message>
    <message>
        <source>Открыть проект</source>
        <translation>Open project</translation>
    </message>
    <message>
        <source>Камера</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Недавние</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Выбор папки</source>
        <translation>Choose folder</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Папка уже содержит файлы. Выберите или создайте пустую папку!</source>
        <translation>The folder already holds files. Choose or create an empty folder!</translation>
    </message>
    <message>
        <source>Очистить недавние</source>
        <translation>Clear recent</translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Оценивается время...</source>
        <translation>Estimating time...</translation>
    </message>
    <message>
        <source>Осталось</source>
        <translation>Remaining</translation>
    </message>
</context>
<context>
    <name>SorvexMainWindow</name>
    <message>
        <source>Sorvex</source>
        <translation>Sorvex</translation>
    </message>
    <message>
        <source>Language will be changed on program restart</source>
        <translation>Language will be changed on program restart</translation>
    </message>
</context>
<context>
    <name>StartRecordDialog</name>
    <message>
        <source>Задайте имя файла</source>
        <translation>Enter the file name</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>Do you want to overwrite this project?</source>
        <translation>Do you want to overwrite this project?</translation>
    </message>
    <message>
        <source>Имя записи пустое. Введите имя папки для записи.</source>
        <translation>The recording name is empty. Enter a name for the recording's folder.</translation>
    </message>
    <message>
        <source>Имя записи «%1» не подходит: нужно имя одной папки, без знаков / и \, не «.» и не «..», без пробелов в начале и в конце.</source>
        <translation>The recording name “%1” cannot be used: it must be the name of one folder, without / or \, not “.” or “..”, and without spaces at its start or end.</translation>
    </message>
    <message>
        <source>Имя записи</source>
        <translation>Recording name</translation>
    </message>
</context>
<context>
    <name>StartTab</name>
    <message>
        <source>Projects</source>
        <translation>Projects</translation>
    </message>
    <message>
        <source>Remove file</source>
        <translation>Remove file</translation>
    </message>
    <message>
        <source>Delete file</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>The project will be removed from start page</source>
        <translation>The project will be removed from start page</translation>
    </message>
    <message>
        <source> Do you want to remove project?</source>
        <translation> Do you want to remove project?</translation>
    </message>
    <message>
        <source>The project will be permanently deleted from the computer</source>
        <translation>The project will be permanently deleted from the computer</translation>
    </message>
    <message>
        <source> Do you want to delete project?</source>
        <translation> Do you want to delete project?</translation>
    </message>
</context>
<context>
    <name>VideoAnalysisWidget</name>
    <message>
        <source>Ошибка при открытии</source>
        <translation>Error while opening</translation>
    </message>
    <message>
        <source>Низкая точность данных</source>
        <translation>Low data accuracy</translation>
    </message>
    <message>
        <source>Точность распознавания эмоций низкая. Желаете выполнить рассчет для уточнения данных?</source>
        <translation>The emotion recognition accuracy is low. Do you want to recalculate to refine the data?</translation>
    </message>
    <message>
        <source>Добавить видео целиком в очередь</source>
        <translation>Add the whole video to the queue</translation>
    </message>
    <message>
        <source>Добавить в очередь</source>
        <translation>Add to the queue</translation>
    </message>
    <message>
        <source>Настроить графики</source>
        <translation>Configure graphs</translation>
    </message>
    <message>
        <source>Имя фрагмента не может быть именем папки:</source>
        <translation>The fragment name cannot be a folder name:</translation>
    </message>
    <message>
        <source>Exporting</source>
        <translation>Exporting</translation>
    </message>
    <message>
        <source>No good frames. Please choose the neutral frame by yourself</source>
        <translation>No good frames. Please choose the neutral frame by yourself</translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Вид</source>
        <translation>View</translation>
    </message>
    <message>
        <source>px</source>
        <translation>px</translation>
    </message>
    <message>
        <source>Трекинг глаз</source>
        <translation>Eye tracking</translation>
    </message>
    <message>
        <source>Теневая карта</source>
        <translation>Shadow map</translation>
    </message>
    <message>
        <source>Фиксации</source>
        <translation>Fixations</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Открывает файл расположенный в &lt;path-to-file&gt;.</source>
        <translation>Opens the file at &lt;path-to-file&gt;.</translation>
    </message>
    <message>
        <source>Полный путь до файла</source>
        <translation>Full path to the file</translation>
    </message>
</context>
<context>
    <name>FaceFrameViewer</name>
    <message>
        <source>Задать как нейтральное выражение лица</source>
        <translation>Set as the neutral facial expression</translation>
    </message>
    <message>
        <source>Показать лучшие кадры</source>
        <translation>Show the best frames</translation>
    </message>
    <message>
        <source>Задавить эмоцию</source>
        <translation>Suppress emotion</translation>
    </message>
</context>
<context>
    <name>BaseAnalysisWidget</name>
    <message>
        <source>Расчёт</source>
        <translation>Calculation</translation>
    </message>
    <message>
        <source>Пересчитать</source>
        <translation>Recalculate</translation>
    </message>
    <message>
        <source>Перегрузить классификатор эмоций</source>
        <translation>Reload the emotion classifier</translation>
    </message>
    <message>
        <source>Пересчитать эмоции</source>
        <translation>Recalculate emotions</translation>
    </message>
</context>
<context>
    <name>GraphicsConfigurationWidget</name>
    <message>
        <source>Все эмоции</source>
        <translation>All emotions</translation>
    </message>
    <message>
        <source>Все двигательные юниты</source>
        <translation>All action units</translation>
    </message>
    <message>
        <source>Все углы</source>
        <translation>All angles</translation>
    </message>
    <message>
        <source>Данные трекера</source>
        <translation>Tracker data</translation>
    </message>
    <message>
        <source>Все данные NPD</source>
        <translation>All NPD data</translation>
    </message>
    <message>
        <source>Наклон по вертикали (x)</source>
        <translation>Vertical tilt (x)</translation>
    </message>
    <message>
        <source>Поворот по горизонтали (y)</source>
        <translation>Horizontal turn (y)</translation>
    </message>
    <message>
        <source>Вращение головы (z)</source>
        <translation>Head roll (z)</translation>
    </message>
    <message>
        <source>Взгляд (x)</source>
        <translation>Gaze (x)</translation>
    </message>
    <message>
        <source>Взгляд (y)</source>
        <translation>Gaze (y)</translation>
    </message>
    <message>
        <source>Левый зрачок (mm)</source>
        <translation>Left pupil (mm)</translation>
    </message>
    <message>
        <source>Правый зрачок (mm)</source>
        <translation>Right pupil (mm)</translation>
    </message>
    <message>
        <source>concentration</source>
        <translation>concentration</translation>
    </message>
    <message>
        <source>meditation</source>
        <translation>meditation</translation>
    </message>
</context>
<context>
    <name>RenderListWidget</name>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Начало</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Конец</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Эмоции</source>
        <translation>Emotions</translation>
    </message>
    <message>
        <source>Маска</source>
        <translation>Mask</translation>
    </message>
    <message>
        <source>Экспорт</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Экспортировать</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Fragment</source>
        <translation>Fragment</translation>
    </message>
</context>
<context>
    <name>NeutralFaceWidget</name>
    <message>
        <source>Нейтральный кадр не выбран</source>
        <translation>No neutral frame chosen</translation>
    </message>
    <message>
        <source>Нейтральный кадр</source>
        <translation>Neutral frame</translation>
    </message>
</context>
<context>
    <name>BestNeutralFramesDialog</name>
    <message>
        <source>Выберите нейтральный кадр</source>
        <translation>Choose the neutral frame</translation>
    </message>
</context>
<context>
    <name>RecorderControlWidget</name>
    <message>
        <source>Экран</source>
        <translation>Screen</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>FPS</translation>
    </message>
    <message>
        <source>Без микрофона</source>
        <translation>No microphone</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>EmotionAnalysisWidget</name>
    <message>
        <source>Head rotation</source>
        <translation>Head rotation</translation>
    </message>
</context>
<context>
    <name>EyeTrackerWidget</name>
    <message>
        <source>Начать калибровку</source>
        <translation>Start calibration</translation>
    </message>
    <message>
        <source>Показывать курсор</source>
        <translation>Show the cursor</translation>
    </message>
    <message>
        <source>Сервис трекинга глаз недоступен</source>
        <translation>The eye-tracking service cannot be reached</translation>
    </message>
</context>
<context>
    <name>FaceItemEditWidget</name>
    <message>
        <source>Редактирование пользователя</source>
        <translation>Edit user</translation>
    </message>
    <message>
        <source>Новый пользователь</source>
        <translation>New user</translation>
    </message>
    <message>
        <source>Имя пользователя</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Добавить 
 изображение</source>
        <translation>Add 
 image</translation>
    </message>
    <message>
        <source>Удаление</source>
        <translation>Deletion</translation>
    </message>
    <message>
        <source>Вы уверены что хотите удалить?</source>
        <translation>Are you sure you want to delete it?</translation>
    </message>
    <message>
        <source>Должно остаться хотя бы одно изображение</source>
        <translation>At least one image must remain</translation>
    </message>
</context>
<context>
    <name>FaceItemWidget</name>
    <message>
        <source>Изменить</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить</source>
        <translation>Are you sure you want to delete</translation>
    </message>
    <message>
        <source>Удаление</source>
        <translation>Deletion</translation>
    </message>
</context>
<context>
    <name>IdentificationDatabaseWidget</name>
    <message>
        <source>Новый пользователь</source>
        <translation>New user</translation>
    </message>
    <message>
        <source>Загрузка базы данных...</source>
        <translation>Loading the database...</translation>
    </message>
    <message>
        <source>Пустое имя пользователя</source>
        <translation>The user name is empty</translation>
    </message>
    <message>
        <source>Не удалось сохранить пользователя</source>
        <translation>The user could not be saved</translation>
    </message>
    <message>
        <source>Изображение отсутствует или слишком мало</source>
        <translation>The image is missing or too small</translation>
    </message>
</context>
<context>
    <name>FaceQuality</name>
    <message>
        <source>Большие углы</source>
        <translation>Large head angles</translation>
    </message>
    <message>
        <source>Большие AU</source>
        <translation>High AU levels</translation>
    </message>
    <message>
        <source>Размыто</source>
        <translation>Blurred</translation>
    </message>
</context>
<context>
    <name>ImageHolderWidget</name>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accept</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
</context>
<context>
    <name>BatchProcessingWidget</name>
    <message>
        <source>Пакетная обработка папки</source>
        <translation>Batch processing of folder</translation>
    </message>
    <message>
        <source>Начать обработку</source>
        <translation>Start processing</translation>
    </message>
    <message>
        <source>Пустой проект</source>
        <translation>Empty project</translation>
    </message>
    <message>
        <source>Желаете сразу добавить файлы в проект?</source>
        <translation>Would you like to add files to the project now?</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>Import videos</source>
        <translation>Import videos</translation>
    </message>
    <message>
        <source>Show in explorer</source>
        <translation>Show in explorer</translation>
    </message>
    <message>
        <source>Recalculate</source>
        <translation>Recalculate</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Предупреждение</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Хотите удалить этот файл?</source>
        <translation>Do you want to delete this file?</translation>
    </message>
    <message>
        <source>Select video files</source>
        <translation>Select video files</translation>
    </message>
    <message>
        <source>Не удалось открыть видео</source>
        <translation>The video could not be opened</translation>
    </message>
</context>
</TS>
