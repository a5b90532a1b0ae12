<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
    <context>
        <name>APIReferenceBuilder</name>
        <message>
            <source>Arguments</source>
            <translation>Аргументы</translation>
        </message>
        <message>
            <source>Returns</source>
            <translation>Возвращает</translation>
        </message>
        <message>
            <source>Usage</source>
            <translation>Использование</translation>
        </message>
        <message>
            <source>or</source>
            <translation>или</translation>
        </message>
    </context>
    <context>
        <name>Emotion</name>
        <message>
            <source>anger</source>
            <translation>Гнев</translation>
        </message>
        <message>
            <source>disgust</source>
            <translation>Отвращение</translation>
        </message>
        <message>
            <source>fear</source>
            <translation>Страх</translation>
        </message>
        <message>
            <source>happy</source>
            <translation>Радость</translation>
        </message>
        <message>
            <source>sadness</source>
            <translation>Грусть</translation>
        </message>
        <message>
            <source>surprise</source>
            <translation>Удивление</translation>
        </message>
    </context>
    <context>
        <name>Generic</name>
        <message>
            <source>1.Common</source>
            <translation>Общие</translation>
        </message>
        <message>
            <source>2.View</source>
            <translation>Вид</translation>
        </message>
        <message>
            <source>3.BatchProcessing</source>
            <translation>Пакетная обработка</translation>
        </message>
        <message>
            <source>4.ET</source>
            <translation>Айтрекинг</translation>
        </message>
        <message>
            <source>px</source>
            <translation>пкс</translation>
        </message>
        <message>
            <source>ms</source>
            <translation>мс</translation>
        </message>
        <message>
            <source>Hz</source>
            <translation>Гц</translation>
        </message>
        <message>
            <source>AllowMultipleInstances</source>
            <translation>Разрешить несколько копий программы</translation>
        </message>
        <message>
            <source>AutoStartBatchProcessing</source>
            <translation>Автоматически запускать пакетную обработку</translation>
        </message>
        <message>
            <source>AutoStartCamera</source>
            <translation>Автоматически запускать камеру</translation>
        </message>
        <message>
            <source>BatchPath</source>
            <translation>Папка пакетной обработки</translation>
        </message>
        <message>
            <source>BatchToOneFile</source>
            <translation>Пакетная обработка в один файл</translation>
        </message>
        <message>
            <source>BlurThreshold</source>
            <translation>Порог размытия</translation>
        </message>
        <message>
            <source>CheckAUs</source>
            <translation>Проверять AU</translation>
        </message>
        <message>
            <source>CheckAngles</source>
            <translation>Проверять углы головы</translation>
        </message>
        <message>
            <source>CheckForBlur</source>
            <translation>Проверять размытие</translation>
        </message>
        <message>
            <source>EnableIpCamera</source>
            <translation>Включить IP-камеру</translation>
        </message>
        <message>
            <source>ExportPath</source>
            <translation>Папка экспорта</translation>
        </message>
        <message>
            <source>FixationLength</source>
            <translation>Длительность фиксации</translation>
        </message>
        <message>
            <source>GraphicHeight</source>
            <translation>Высота графика</translation>
        </message>
        <message>
            <source>GraphicSmoothing</source>
            <translation>Сглаживание графика</translation>
        </message>
        <message>
            <source>IdentificationThreshold</source>
            <translation>Порог идентификации</translation>
        </message>
        <message>
            <source>IsIdentificationEnabled</source>
            <translation>Включить идентификацию</translation>
        </message>
        <message>
            <source>IsScreenRecording</source>
            <translation>Записывать экран</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Язык</translation>
        </message>
        <message>
            <source>LastBatchPath</source>
            <translation>Последняя папка пакетной обработки</translation>
        </message>
        <message>
            <source>LastCamera</source>
            <translation>Последняя камера</translation>
        </message>
        <message>
            <source>LastSession</source>
            <translation>Последний сеанс</translation>
        </message>
        <message>
            <source>LiveResultsTCPFeed</source>
            <translation>Передача результатов по сети</translation>
        </message>
        <message>
            <source>MaxAUValue</source>
            <translation>Наибольшее значение AU</translation>
        </message>
        <message>
            <source>MaxAngleX</source>
            <translation>Наибольший угол X</translation>
        </message>
        <message>
            <source>MaxAngleY</source>
            <translation>Наибольший угол Y</translation>
        </message>
        <message>
            <source>MaxAngleZ</source>
            <translation>Наибольший угол Z</translation>
        </message>
        <message>
            <source>Penalty</source>
            <translation>Штраф за конфликт эмоций</translation>
        </message>
        <message>
            <source>Plume</source>
            <translation>Длина шлейфа взгляда</translation>
        </message>
        <message>
            <source>RecentSourcesString</source>
            <translation>Недавние источники</translation>
        </message>
        <message>
            <source>RecordAudio</source>
            <translation>Записывать звук</translation>
        </message>
        <message>
            <source>RecordFrameRate</source>
            <translation>Частота кадров записи</translation>
        </message>
        <message>
            <source>RecordPath</source>
            <translation>Папка записей</translation>
        </message>
        <message>
            <source>Recording</source>
            <translation>Запись</translation>
        </message>
        <message>
            <source>RecordingScreen</source>
            <translation>Запись экрана</translation>
        </message>
        <message>
            <source>RecordsPath</source>
            <translation>Папка записей</translation>
        </message>
        <message>
            <source>ResultsAsGraphic</source>
            <translation>Результаты в виде графиков</translation>
        </message>
        <message>
            <source>ScreenRecordFrameRate</source>
            <translation>Частота кадров записи экрана</translation>
        </message>
        <message>
            <source>ShowAUsInResults</source>
            <translation>Показывать AU в результатах</translation>
        </message>
        <message>
            <source>ShowEyeTracking</source>
            <translation>Показывать траекторию взгляда</translation>
        </message>
        <message>
            <source>ShowFaceBox</source>
            <translation>Показывать рамку лица</translation>
        </message>
        <message>
            <source>ShowFacePoints</source>
            <translation>Показывать точки лица</translation>
        </message>
        <message>
            <source>ShowFixations</source>
            <translation>Показывать фиксации</translation>
        </message>
        <message>
            <source>ShowPoseAnglesInResults</source>
            <translation>Показывать углы поворота головы</translation>
        </message>
        <message>
            <source>ShowShadowMap</source>
            <translation>Показывать тепловую карту</translation>
        </message>
        <message>
            <source>StartWithWindows</source>
            <translation>Запускать вместе с системой</translation>
        </message>
        <message>
            <source>VisibleHeaders</source>
            <translation>Видимые графики</translation>
        </message>
    </context>
    <context>
        <name>PropertyListControl</name>
        <message>
            <source>Выбрать папку</source>
            <translation>Выбрать папку</translation>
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
            <translation>Русский</translation>
        </message>
    </context>
<context>
    <name>VideoImageProvider</name>
    <message>
        <source>frame</source>
        <translation>кадр</translation>
    </message>
</context>
<context>
    <name>AfeCameraWidget</name>
    <message>
        <source>Camera</source>
        <translation>Камера</translation>
    </message>
    <message>
        <source>Экран не открыт, запись не начата</source>
        <translation>Экран не открыт, запись не начата</translation>
    </message>
    <message>
        <source>Sorvex Camera</source>
        <translation>Камера Sorvex</translation>
    </message>
    <message>
        <source>Обработка</source>
        <translation>Обработка</translation>
    </message>
    <message>
        <source>Идентификация</source>
        <translation>Идентификация</translation>
    </message>
    <message>
        <source>Трекинг глаз</source>
        <translation>Трекинг глаз</translation>
    </message>
    <message>
        <source>Камера не открыта, запись не начата</source>
        <translation>Камера не открыта, запись не начата</translation>
    </message>
    <message>
        <source>Не удалось создать папку записи</source>
        <translation>Не удалось создать папку записи</translation>
    </message>
    <message>
        <source>Не удалось начать запись</source>
        <translation>Не удалось начать запись</translation>
    </message>
    <message>
        <source>Камера перестала отвечать, запись остановлена</source>
        <translation>Камера перестала отвечать, запись остановлена</translation>
    </message>
</context>
<context>
    <name>ControlPanel</name>
    <message>
        <source>Проиграть видео</source>
        <translation>Проиграть видео</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Предыдущий кадр</source>
        <translation>Предыдущий кадр</translation>
    </message>
    <message>
        <source>Следующий кадр</source>
        <translation>Следующий кадр</translation>
    </message>
    <message>
        <source>Задать текущий кадр как начало выделения</source>
        <translation>Задать текущий кадр как начало выделения</translation>
    </message>
    <message>
        <source>Задать текущий кадр как конец выделения</source>
        <translation>Задать текущий кадр как конец выделения</translation>
    </message>
</context>
<context>
    <name>ImportSettingsDialog</name>
    <message>
        <source>Copy files to working directory</source>
        <translation>Копировать файлы в рабочую папку</translation>
    </message>
    <message>
        <source>Move files to working directory</source>
        <translation>Переместить файлы в рабочую папку</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ок</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Файл</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Создать проект</source>
        <translation>Создать проект</translation>
    </message>
    <message>
        <source>Открыть проект</source>
        <translation>Открыть проект</translation>
    </message>
    <message>
        <source>Камера</source>
        <translation>Камера</translation>
    </message>
    <message>
        <source>Недавние</source>
        <translation>Недавние</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Выбор папки</source>
        <translation>Выбор папки</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Папка уже содержит файлы. Выберите или создайте пустую папку!</source>
        <translation>Папка уже содержит файлы. Выберите или создайте пустую папку!</translation>
    </message>
    <message>
        <source>Очистить недавние</source>
        <translation>Очистить недавние</translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Оценивается время...</source>
        <translation>Оценивается время...</translation>
    </message>
    <message>
        <source>Осталось</source>
        <translation>Осталось</translation>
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
        <translation>Язык будет изменён после перезапуска программы</translation>
    </message>
</context>
<context>
    <name>StartRecordDialog</name>
    <message>
        <source>Задайте имя файла</source>
        <translation>Задайте имя файла</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ок</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>Файл существует</translation>
    </message>
    <message>
        <source>Do you want to overwrite this project?</source>
        <translation>Перезаписать этот проект?</translation>
    </message>
    <message>
        <source>Имя записи пустое. Введите имя папки для записи.</source>
        <translation>Имя записи пустое. Введите имя папки для записи.</translation>
    </message>
    <message>
        <source>Имя записи «%1» не подходит: нужно имя одной папки, без знаков / и \, не «.» и не «..», без пробелов в начале и в конце.</source>
        <translation>Имя записи «%1» не подходит: нужно имя одной папки, без знаков / и \, не «.» и не «..», без пробелов в начале и в конце.</translation>
    </message>
    <message>
        <source>Имя записи</source>
        <translation>Имя записи</translation>
    </message>
</context>
<context>
    <name>StartTab</name>
    <message>
        <source>Projects</source>
        <translation>Проекты</translation>
    </message>
    <message>
        <source>Remove file</source>
        <translation>Убрать из списка</translation>
    </message>
    <message>
        <source>Delete file</source>
        <translation>Удалить с диска</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>The project will be removed from start page</source>
        <translation>Проект будет убран со стартовой страницы</translation>
    </message>
    <message>
        <source> Do you want to remove project?</source>
        <translation> Убрать проект?</translation>
    </message>
    <message>
        <source>The project will be permanently deleted from the computer</source>
        <translation>Проект будет безвозвратно удалён с компьютера</translation>
    </message>
    <message>
        <source> Do you want to delete project?</source>
        <translation> Удалить проект?</translation>
    </message>
</context>
<context>
    <name>VideoAnalysisWidget</name>
    <message>
        <source>Ошибка при открытии</source>
        <translation>Ошибка при открытии</translation>
    </message>
    <message>
        <source>Низкая точность данных</source>
        <translation>Низкая точность данных</translation>
    </message>
    <message>
        <source>Точность распознавания эмоций низкая. Желаете выполнить рассчет для уточнения данных?</source>
        <translation>Точность распознавания эмоций низкая. Желаете выполнить рассчет для уточнения данных?</translation>
    </message>
    <message>
        <source>Добавить видео целиком в очередь</source>
        <translation>Добавить видео целиком в очередь</translation>
    </message>
    <message>
        <source>Добавить в очередь</source>
        <translation>Добавить в очередь</translation>
    </message>
    <message>
        <source>Настроить графики</source>
        <translation>Настроить графики</translation>
    </message>
    <message>
        <source>Имя фрагмента не может быть именем папки:</source>
        <translation>Имя фрагмента не может быть именем папки:</translation>
    </message>
    <message>
        <source>Exporting</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>No good frames. Please choose the neutral frame by yourself</source>
        <translation>Подходящих кадров нет. Пожалуйста, выберите нейтральный кадр сами</translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Вид</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>px</source>
        <translation>пкс</translation>
    </message>
    <message>
        <source>Трекинг глаз</source>
        <translation>Трекинг глаз</translation>
    </message>
    <message>
        <source>Теневая карта</source>
        <translation>Теневая карта</translation>
    </message>
    <message>
        <source>Фиксации</source>
        <translation>Фиксации</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Открывает файл расположенный в &lt;path-to-file&gt;.</source>
        <translation>Открывает файл расположенный в &lt;path-to-file&gt;.</translation>
    </message>
    <message>
        <source>Полный путь до файла</source>
        <translation>Полный путь до файла</translation>
    </message>
</context>
<context>
    <name>FaceFrameViewer</name>
    <message>
        <source>Задать как нейтральное выражение лица</source>
        <translation>Задать как нейтральное выражение лица</translation>
    </message>
    <message>
        <source>Показать лучшие кадры</source>
        <translation>Показать лучшие кадры</translation>
    </message>
    <message>
        <source>Задавить эмоцию</source>
        <translation>Задавить эмоцию</translation>
    </message>
</context>
<context>
    <name>BaseAnalysisWidget</name>
    <message>
        <source>Расчёт</source>
        <translation>Расчёт</translation>
    </message>
    <message>
        <source>Пересчитать</source>
        <translation>Пересчитать</translation>
    </message>
    <message>
        <source>Перегрузить классификатор эмоций</source>
        <translation>Перегрузить классификатор эмоций</translation>
    </message>
    <message>
        <source>Пересчитать эмоции</source>
        <translation>Пересчитать эмоции</translation>
    </message>
</context>
<context>
    <name>GraphicsConfigurationWidget</name>
    <message>
        <source>Все эмоции</source>
        <translation>Все эмоции</translation>
    </message>
    <message>
        <source>Все двигательные юниты</source>
        <translation>Все двигательные юниты</translation>
    </message>
    <message>
        <source>Все углы</source>
        <translation>Все углы</translation>
    </message>
    <message>
        <source>Данные трекера</source>
        <translation>Данные трекера</translation>
    </message>
    <message>
        <source>Все данные NPD</source>
        <translation>Все данные NPD</translation>
    </message>
    <message>
        <source>Наклон по вертикали (x)</source>
        <translation>Наклон по вертикали (x)</translation>
    </message>
    <message>
        <source>Поворот по горизонтали (y)</source>
        <translation>Поворот по горизонтали (y)</translation>
    </message>
    <message>
        <source>Вращение головы (z)</source>
        <translation>Вращение головы (z)</translation>
    </message>
    <message>
        <source>Взгляд (x)</source>
        <translation>Взгляд (x)</translation>
    </message>
    <message>
        <source>Взгляд (y)</source>
        <translation>Взгляд (y)</translation>
    </message>
    <message>
        <source>Левый зрачок (mm)</source>
        <translation>Левый зрачок (mm)</translation>
    </message>
    <message>
        <source>Правый зрачок (mm)</source>
        <translation>Правый зрачок (mm)</translation>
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
        <translation>Имя</translation>
    </message>
    <message>
        <source>Начало</source>
        <translation>Начало</translation>
    </message>
    <message>
        <source>Конец</source>
        <translation>Конец</translation>
    </message>
    <message>
        <source>Эмоции</source>
        <translation>Эмоции</translation>
    </message>
    <message>
        <source>Маска</source>
        <translation>Маска</translation>
    </message>
    <message>
        <source>Экспорт</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>Экспортировать</source>
        <translation>Экспортировать</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Fragment</source>
        <translation>Фрагмент</translation>
    </message>
</context>
<context>
    <name>NeutralFaceWidget</name>
    <message>
        <source>Нейтральный кадр не выбран</source>
        <translation>Нейтральный кадр не выбран</translation>
    </message>
    <message>
        <source>Нейтральный кадр</source>
        <translation>Нейтральный кадр</translation>
    </message>
</context>
<context>
    <name>BestNeutralFramesDialog</name>
    <message>
        <source>Выберите нейтральный кадр</source>
        <translation>Выберите нейтральный кадр</translation>
    </message>
</context>
<context>
    <name>RecorderControlWidget</name>
    <message>
        <source>Экран</source>
        <translation>Экран</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>FPS</translation>
    </message>
    <message>
        <source>Без микрофона</source>
        <translation>Без микрофона</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Запись</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
</context>
<context>
    <name>EmotionAnalysisWidget</name>
    <message>
        <source>Head rotation</source>
        <translation>Поворот головы</translation>
    </message>
</context>
<context>
    <name>EyeTrackerWidget</name>
    <message>
        <source>Начать калибровку</source>
        <translation>Начать калибровку</translation>
    </message>
    <message>
        <source>Показывать курсор</source>
        <translation>Показывать курсор</translation>
    </message>
    <message>
        <source>Сервис трекинга глаз недоступен</source>
        <translation>Сервис трекинга глаз недоступен</translation>
    </message>
</context>
<context>
    <name>FaceItemEditWidget</name>
    <message>
        <source>Редактирование пользователя</source>
        <translation>Редактирование пользователя</translation>
    </message>
    <message>
        <source>Новый пользователь</source>
        <translation>Новый пользователь</translation>
    </message>
    <message>
        <source>Имя пользователя</source>
        <translation>Имя пользователя</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Добавить 
 изображение</source>
        <translation>Добавить 
 изображение</translation>
    </message>
    <message>
        <source>Удаление</source>
        <translation>Удаление</translation>
    </message>
    <message>
        <source>Вы уверены что хотите удалить?</source>
        <translation>Вы уверены что хотите удалить?</translation>
    </message>
    <message>
        <source>Должно остаться хотя бы одно изображение</source>
        <translation>Должно остаться хотя бы одно изображение</translation>
    </message>
</context>
<context>
    <name>FaceItemWidget</name>
    <message>
        <source>Изменить</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить</source>
        <translation>Вы уверены, что хотите удалить</translation>
    </message>
    <message>
        <source>Удаление</source>
        <translation>Удаление</translation>
    </message>
</context>
<context>
    <name>IdentificationDatabaseWidget</name>
    <message>
        <source>Новый пользователь</source>
        <translation>Новый пользователь</translation>
    </message>
    <message>
        <source>Загрузка базы данных...</source>
        <translation>Загрузка базы данных...</translation>
    </message>
    <message>
        <source>Пустое имя пользователя</source>
        <translation>Пустое имя пользователя</translation>
    </message>
    <message>
        <source>Не удалось сохранить пользователя</source>
        <translation>Не удалось сохранить пользователя</translation>
    </message>
    <message>
        <source>Изображение отсутствует или слишком мало</source>
        <translation>Изображение отсутствует или слишком мало</translation>
    </message>
</context>
<context>
    <name>FaceQuality</name>
    <message>
        <source>Большие углы</source>
        <translation>Большие углы</translation>
    </message>
    <message>
        <source>Большие AU</source>
        <translation>Большие AU</translation>
    </message>
    <message>
        <source>Размыто</source>
        <translation>Размыто</translation>
    </message>
</context>
<context>
    <name>ImageHolderWidget</name>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Принять</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Заново</translation>
    </message>
</context>
<context>
    <name>BatchProcessingWidget</name>
    <message>
        <source>Пакетная обработка папки</source>
        <translation>Пакетная обработка папки</translation>
    </message>
    <message>
        <source>Начать обработку</source>
        <translation>Начать обработку</translation>
    </message>
    <message>
        <source>Пустой проект</source>
        <translation>Пустой проект</translation>
    </message>
    <message>
        <source>Желаете сразу добавить файлы в проект?</source>
        <translation>Желаете сразу добавить файлы в проект?</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Проект</translation>
    </message>
    <message>
        <source>Import videos</source>
        <translation>Импортировать видео</translation>
    </message>
    <message>
        <source>Show in explorer</source>
        <translation>Показать в проводнике</translation>
    </message>
    <message>
        <source>Recalculate</source>
        <translation>Пересчитать</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Предупреждение</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Хотите удалить этот файл?</source>
        <translation>Хотите удалить этот файл?</translation>
    </message>
    <message>
        <source>Select video files</source>
        <translation>Выберите видеофайлы</translation>
    </message>
    <message>
        <source>Не удалось открыть видео</source>
        <translation>Не удалось открыть видео</translation>
    </message>
</context>
</TS>
